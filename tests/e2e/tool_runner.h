// Runs the built tool in a scratch folder with prepared standard input,
// environment and files, and compares what it leaves byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"

namespace e2e {

using ToolRun = test_support::RunResult;

struct RunOptions {
  std::vector<std::string> args;  // command-line arguments after the name
  std::vector<std::pair<std::string, std::string>> env;  // set for the run
  mode_t umask = 022;
  size_t address_space_limit = 0;  // bytes of virtual memory, 0 for none
  size_t file_size_limit = 0;      // bytes a file may grow to, 0 for none
  bool as_unprivileged = false;    // as root, run as uid/gid 65534
};

// The tool's folder: the test's inputs go in, the tool runs in it.
class Workdir : public test_support::ScratchFolder {
 public:
  // The tool's environment variables are unset unless options.env sets them.
  ToolRun run(const std::string& input, const RunOptions& options = {}) const;

  // A file of tests/e2e/fixtures.
  static std::string fixture(const std::string& name);
};

// Joins lines, each ended by LF.
std::string lines(std::initializer_list<std::string> each);

// The first differing line of two texts, for failure messages.
std::string first_difference(const std::string& actual,
                             const std::string& expected);

}  // namespace e2e

// Compares two texts; on a mismatch shows where they first differ.
#define EXPECT_SAME_TEXT(actual, expected, what) \
  EXPECT_TRUE((actual) == (expected))            \
      << (what) << ": " << e2e::first_difference((actual), (expected))
