#include "profiles/output_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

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

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() &&
         s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// What a path names, as a key: the device and inode of a file that is
// there, the resolved path of one still to be made; empty for a pipe or a
// device (standard output, say), which may be both read and written by
// design and is the same as nothing.
std::string identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return {};
    return "file " + std::to_string(st.st_dev) + ":" +
           std::to_string(st.st_ino);
  }
  return "name " + resolved(path);
}

bool same_file(const std::string& a, const std::string& b) {
  std::string id = identity(a);
  return !id.empty() && id == identity(b);
}

void OutputGuard::add_input(const std::string& path) {
  inputs_.push_back({path, {}, {}, identity(path)});
}

void OutputGuard::add_profile(const std::string& path) {
  add_input(path);
  std::string sample = without_profile_ending(path);
  if (sample.size() != path.size()) {
    inputs_.push_back({sample, path, {}, identity(sample)});
  }
}

void OutputGuard::check_output(const std::string& path, const std::string& noun,
                               const std::string& option) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (ends_with(name, ".prob")) {
    throw Error("will not write a " + noun + " to " + path +
                ": names ending in .prob are kept for profiles");
  }
  std::string id = identity(path);
  for (const Known& input : inputs_) {
    if (id.empty() || id != input.id) continue;
    std::string message = "will not write the " + noun + " over " + input.path;
    message += input.profile.empty() ? ", one of its inputs"
                                     : ", the sample of " + input.profile;
    message += ": give another " + option;
    throw Error(message);
  }
  if (!id.empty()) {
    auto [earlier, fresh] = outputs_.try_emplace(id, noun);
    if (!fresh) {
      throw Error("will not write the " + noun + " to " + path + ": the " +
                  earlier->second + " goes there: give another " + option);
    }
  }
}

}  // namespace profiles
