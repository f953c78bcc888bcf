// Runs the built tool in a scratch folder with prepared standard input,
// environment and files, and compares what it leaves byte for byte.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

struct ToolRun {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set for the run
  mode_t umask = 022;
  size_t address_space_limit = 0;  // bytes of virtual memory, 0 for none
  bool as_unprivileged = false;  // as root, run as uid/gid 65534
};

// A scratch folder, removed with everything in it at the end of the test.
class Workdir {
 public:
  Workdir();
  ~Workdir();
  Workdir(const Workdir&) = delete;
  Workdir& operator=(const Workdir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  mode_t mode(const std::string& name) const;  // permission bits
  void make_folder(const std::string& name) const;
  void set_mode(const std::string& name, mode_t bits) const;
  void symlink(const std::string& name, const std::string& target) const;

  ToolRun run(const std::string& input, const RunOptions& options = {}) const;

  // A file of tests/e2e/fixtures.
  static std::string fixture(const std::string& name);

 private:
  std::string path_;
};

// Joins lines, each ended by LF.
std::string lines(std::initializer_list<std::string> each);

// The first differing line of two texts, for failure messages.
std::string first_difference(const std::string& actual,
                             const std::string& expected);

}  // namespace e2e

// Compares two texts; on a mismatch shows where they first differ.
#define EXPECT_SAME_TEXT(actual, expected, what)                       \
  EXPECT_TRUE((actual) == (expected))                                  \
      << (what) << ": " << e2e::first_difference((actual), (expected))
