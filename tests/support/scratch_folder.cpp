/*
 * Keeps one uniquely named folder for the lifetime of the object. The other methods turn a plain
 * name into a path through file() and act on the disk, so the object holds no state but path_.
 * Preparing steps throw on failure, which stops a test from running on a half-made folder.
 */
#include "scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "file_text.h"

namespace test_support {

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/pdprofile-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

ScratchFolder::~ScratchFolder() {
  // Folders a test made unwritable must become writable to be removed.
  std::error_code ignored;
  // A folder is handled before the iterator steps into it, so the new mode is in place when its
  // contents are listed.
  for (auto& entry :
       std::filesystem::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0777);
  }
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name,
                          const std::string& content) const {
  spill(file(name), content);
}

std::string ScratchFolder::read(const std::string& name) const {
  return slurp(file(name));
}

bool ScratchFolder::exists(const std::string& name) const {
  struct stat st {};
  return ::lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> ScratchFolder::names() const {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    found.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(found.begin(), found.end());
  return found;
}

mode_t ScratchFolder::mode(const std::string& name) const {
  // Zeroed first, so a name that stat cannot find gives mode 0. A symbolic link reports the mode
  // of its target.
  struct stat st {};
  ::stat(file(name).c_str(), &st);
  return st.st_mode & 07777;
}

void ScratchFolder::make_folder(const std::string& name) const {
  if (::mkdir(file(name).c_str(), 0755) != 0) {
    throw std::runtime_error("mkdir failed: " + name);
  }
}

void ScratchFolder::set_mode(const std::string& name, mode_t bits) const {
  if (::chmod(file(name).c_str(), bits) != 0) {
    throw std::runtime_error("chmod failed: " + name);
  }
}

// The target is stored as given, without the folder in front, so a relative one resolves from
// where the link lies.
void ScratchFolder::symlink(const std::string& name,
                            const std::string& target) const {
  if (::symlink(target.c_str(), file(name).c_str()) != 0) {
    throw std::runtime_error("symlink failed: " + name);
  }
}

}  // namespace test_support
