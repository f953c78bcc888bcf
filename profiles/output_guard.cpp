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

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
  if (has_a && has_b) {
    // A pipe or a device (standard output, say) may be both read and
    // written by design.
    if (!S_ISREG(sa.st_mode)) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  if (has_a != has_b) return false;
  return resolved(a) == resolved(b);
}

void OutputGuard::add_input(const std::string& path) {
  inputs_.push_back({path, {}, {}});
}

void OutputGuard::add_profile(const std::string& path) {
  inputs_.push_back({path, {}, {}});
  std::string sample = without_profile_ending(path);
  if (sample.size() != path.size()) inputs_.push_back({sample, path, {}});
  if (profile_kind(path) == ProfileKind::Kde)
    inputs_.push_back({kde_record_path(path), {}, {}});
}

void OutputGuard::check_output(const std::string& path, const std::string& noun,
                               const std::string& option, bool kde_output) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (ends_with(name, ".prob")) {
    throw Error("will not write a " + noun + " to " + path +
                ": names ending in .prob are kept for profiles");
  }
  if (!kde_output &&
      (ends_with(name, ".kde") || ends_with(name, ".kde.settings"))) {
    throw Error("will not write a " + noun + " to " + path +
                ": names ending in .kde and .kde.settings are kept for kernel "
                "density estimates and their records");
  }
  for (const Known& input : inputs_) {
    if (!same_file(path, input.path)) continue;
    if (!input.profile.empty()) {
      throw Error("will not write the " + noun + " over " + input.path +
                  ", the sample of " + input.profile + ": give another " +
                  option);
    }
    throw Error("will not write the " + noun + " over " + input.path +
                ", one of its inputs: give another " + option);
  }
  for (const Known& output : outputs_) {
    if (same_file(path, output.path)) {
      throw Error("will not write the " + noun + " to " + path + ": the " +
                  output.noun + " goes there: give another " + option);
    }
  }
  outputs_.push_back({path, {}, noun});
}

}  // namespace profiles
