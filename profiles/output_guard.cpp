#include "profiles/output_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "profiles/error.h"
#include "profiles/profile_file.h"

namespace profiles {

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
// be both read and written); else the path once links are followed.
std::optional<std::string> identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return "file " + std::to_string(st.st_dev) + ":" +
           std::to_string(st.st_ino);
  }
  return "path " + resolved(path);
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() &&
         s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  std::optional<std::string> id = identity(a);
  return id && id == identity(b);
}

void OutputGuard::add(std::vector<Known>& known,
                      std::unordered_map<std::string, std::size_t>& by_identity,
                      Known entry) {
  if (std::optional<std::string> id = identity(entry.path))
    by_identity.emplace(*id, known.size());
  known.push_back(std::move(entry));
}

void OutputGuard::add_input(const std::string& path) {
  add(inputs_, input_ids_, {path, {}, {}});
}

void OutputGuard::add_profile(const std::string& path) {
  add_input(path);
  std::string sample = without_profile_ending(path);
  if (sample.size() != path.size())
    add(inputs_, input_ids_, {sample, path, {}});
  if (profile_kind(path) == ProfileKind::Kde) add_input(kde_record_path(path));
}

void OutputGuard::check_output(const std::string& path, const std::string& noun,
                               const std::string& option, OutputKind kind) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (kind != OutputKind::Profile && ends_with(name, ".prob")) {
    throw Error("will not write a " + noun + " to " + path +
                ": names ending in .prob are kept for profiles");
  }
  if (kind != OutputKind::Kde &&
      (ends_with(name, ".kde") || ends_with(name, ".kde.settings"))) {
    throw Error("will not write a " + noun + " to " + path +
                ": names ending in .kde and .kde.settings are kept for kernel "
                "density estimates and their records");
  }
  // By identity, looked up: a run may have thousands of inputs and
  // outputs.
  std::optional<std::string> id = identity(path);
  if (auto at = id ? input_ids_.find(*id) : input_ids_.end();
      at != input_ids_.end()) {
    const Known& input = inputs_[at->second];
    if (!input.profile.empty()) {
      throw Error("will not write the " + noun + " over " + input.path +
                  ", the sample of " + input.profile + ": give another " +
                  option);
    }
    throw Error("will not write the " + noun + " over " + input.path +
                ", one of its inputs: give another " + option);
  }
  if (auto at = id ? output_ids_.find(*id) : output_ids_.end();
      at != output_ids_.end()) {
    throw Error("will not write the " + noun + " to " + path + ": the " +
                outputs_[at->second].noun + " goes there: give another " +
                option);
  }
  add(outputs_, output_ids_, {path, {}, noun});
}

}  // namespace profiles
