#include "writing/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "profiles/profile_file.h"
#include "suite/error.h"
#include "writing/name_fold.h"

namespace writing {

namespace {

// Where a path leads once every link is followed, also for a file still to
// be made.
std::string resolved(const std::string& path) {
  std::error_code failed;
  std::filesystem::path whole = std::filesystem::absolute(path, failed);
  if (!failed) whole = std::filesystem::weakly_canonical(whole, failed);
  return failed ? path : whole.string();
}

// What same_file compares, worked out once a path: the device and inode of
// an existing regular file; none for an existing pipe or device (which may
// be both read and written); else, for a file still to be made, the
// nearest folder of it that exists and the rest of the path, as given
// ("exact") and as a file system that does not tell case or Unicode forms
// apart compares it ("folded").
struct Identity {
  std::optional<std::string> exact;
  std::string folded;  // empty for an existing file
  std::string folder;  // for a file to be made: the folder that exists
  std::string rest;    // and the path from it, as given
};

Identity identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return {};
    return {
        "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino),
        {},
        {},
        {}};
  }
  std::filesystem::path whole(resolved(path));
  std::filesystem::path rest;
  std::filesystem::path folder = whole;
  while (folder.has_relative_path()) {
    rest = rest.empty() ? folder.filename() : folder.filename() / rest;
    folder = folder.parent_path();
    if (::stat(folder.c_str(), &st) == 0) break;
  }
  std::string where = "name " + std::to_string(st.st_dev) + ":" +
                      std::to_string(st.st_ino) + "/";
  return {where + rest.string(), where + folded_name(rest.string()),
          folder.string(), rest.string()};
}

// Whether the file system takes two names in one folder, equal once
// folded, for one file: a file made under the one is looked for under the
// other. Where that cannot be tried (the folder takes no new file, or a
// folder of the path is still to be made) they are taken for one.
bool one_name_here(const Identity& a, const Identity& b) {
  if (a.rest.find('/') != std::string::npos ||
      b.rest.find('/') != std::string::npos)
    return true;
  std::string folder =
      a.folder.empty() || a.folder.back() == '/' ? a.folder : a.folder + "/";
  std::string probe = folder + ".pdtool-probe-" + std::to_string(::getpid()) +
                      "-" + std::to_string(std::hash<std::string>{}(a.rest)) +
                      "-";
  int fd = ::open((probe + a.rest).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  struct stat made {
  }, found{};
  bool one = ::fstat(fd, &made) == 0 &&
             ::stat((probe + b.rest).c_str(), &found) == 0 &&
             made.st_dev == found.st_dev && made.st_ino == found.st_ino;
  ::close(fd);
  ::unlink((probe + a.rest).c_str());
  return one;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() &&
         s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  Identity first = identity(a), second = identity(b);
  if (!first.exact || !second.exact) return false;
  if (first.exact == second.exact) return true;
  return !first.folded.empty() && first.folded == second.folded &&
         one_name_here(first, second);
}

void OutputGuard::add(std::vector<Known>& known, Ids& ids, Known entry) {
  Identity id = identity(entry.path);
  if (id.exact) ids.exact.emplace(*id.exact, known.size());
  if (!id.folded.empty()) ids.folded.emplace(id.folded, known.size());
  known.push_back(std::move(entry));
}

std::optional<std::size_t> OutputGuard::find(const std::vector<Known>& known,
                                             const Ids& ids,
                                             const std::string& path,
                                             bool* folded) {
  Identity id = identity(path);
  if (folded) *folded = false;
  if (!id.exact) return std::nullopt;
  if (auto at = ids.exact.find(*id.exact); at != ids.exact.end())
    return at->second;
  if (id.folded.empty()) return std::nullopt;
  auto at = ids.folded.find(id.folded);
  if (at == ids.folded.end()) return std::nullopt;
  if (!one_name_here(id, identity(known[at->second].path))) return std::nullopt;
  if (folded) *folded = true;
  return at->second;
}

void OutputGuard::add_input(const std::string& path) {
  add(inputs_, input_ids_, {path, {}, {}});
}

void OutputGuard::add_profile(const std::string& path) {
  add_input(path);
  std::string sample = profiles::without_profile_ending(path);
  if (sample.size() != path.size())
    add(inputs_, input_ids_, {sample, path, {}});
  if (profiles::profile_kind(path) == profiles::ProfileKind::Kde)
    add_input(profiles::kde_record_path(path));
}

void OutputGuard::check_output(const std::string& path, const std::string& noun,
                               const std::string& option, OutputKind kind) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (kind != OutputKind::Profile && ends_with(name, ".prob")) {
    throw suite::Error("will not write a " + noun + " to " + path +
                       ": names ending in .prob are kept for profiles");
  }
  if (kind != OutputKind::Kde &&
      (ends_with(name, ".kde") || ends_with(name, ".kde.settings"))) {
    throw suite::Error(
        "will not write a " + noun + " to " + path +
        ": names ending in .kde and .kde.settings are kept for kernel "
        "density estimates and their records");
  }
  // By identity, looked up: a run may have thousands of inputs and
  // outputs.
  if (std::optional<std::size_t> at = find(inputs_, input_ids_, path)) {
    const Known& input = inputs_[*at];
    if (!input.profile.empty()) {
      throw suite::Error("will not write the " + noun + " over " + input.path +
                         ", the sample of " + input.profile +
                         ": give another " + option);
    }
    throw suite::Error("will not write the " + noun + " over " + input.path +
                       ", one of its inputs: give another " + option);
  }
  bool folded = false;
  if (std::optional<std::size_t> at =
          find(outputs_, output_ids_, path, &folded)) {
    const Known& output = outputs_[*at];
    throw suite::Error("will not write the " + noun + " to " + path + ": the " +
                       output.noun + " goes " +
                       (!folded ? std::string("there")
                                : "to " + output.path +
                                      ", which this file system may "
                                      "take for the same name") +
                       ": give another " + option);
  }
  add(outputs_, output_ids_, {path, {}, noun});
}

}  // namespace writing
