// A scratch folder under /tmp for one test: inputs prepared in it, the files
// a run leaves read back from it, all of it removed at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;  // a dangling link counts
  std::vector<std::string> names() const;      // sorted, "." and ".." left out
  mode_t mode(const std::string& name) const;  // permission bits
  void make_folder(const std::string& name) const;
  void set_mode(const std::string& name, mode_t bits) const;
  void symlink(const std::string& name, const std::string& target) const;

 private:
  std::string path_;
};

}  // namespace test_support
