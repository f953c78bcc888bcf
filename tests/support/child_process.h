// Runs a program as a child process with prepared standard input,
// environment, working folder and limits, and collects its standard output
// and standard error whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct RunResult {
  std::string out;         // standard output
  std::string err;         // standard error
  int status = -1;         // exit status, or 128 + the signal that ended it
  bool timed_out = false;  // killed at the time limit
};

struct ChildSetup {
  std::vector<std::string> argv;     // argv[0] searched on PATH without a '/'
  std::string folder;                // working folder; the current one if empty
  std::optional<std::string> input;  // standard input; /dev/null when none
  std::vector<std::pair<std::string, std::string>> env;  // set for the run
  std::vector<std::string> unset_env;  // left out of the inherited environment
  std::optional<mode_t> umask;         // the parent's when none
  size_t address_space_limit = 0;      // bytes of virtual memory, 0 for none
  // Bytes a file may grow to, 0 for no limit: a write past it fails as on a
  // full disk (the signal it would raise is ignored).
  size_t file_size_limit = 0;
  bool as_unprivileged = false;  // as root, run as uid/gid 65534
  // A program still running after this is killed with its process group,
  // so that a hung child (a browser, say) cannot hang the test run.
  int limit_seconds = 120;
};

RunResult run_program(const ChildSetup& setup);

// argv in folder, standard input empty.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::string& folder = "", int limit_seconds = 120);

}  // namespace test_support
