#pragma once

#include <string>
#include <vector>

namespace plot_test {

struct RunResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  bool timed_out = false;
  std::string out, err;
};

// Runs argv[0] (searched on PATH when it has no '/') with the given
// arguments in `folder` (the current one when empty). A program still
// running after `limit_seconds` is killed with its process group, so that a
// hung browser cannot hang the test run.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::string& folder = "", int limit_seconds = 120);

// A new empty folder under /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::vector<std::string> names() const;  // sorted, "." and ".." left out

 private:
  std::string path_;
};

}  // namespace plot_test
