// The tools run in a scratch folder: pdstats with its arguments, or a bash
// command line where $PDPROFILE, $PDSTATS and $PDPLOT name the built tools,
// for runs through pipes, FIFOs and other folders (a run that hangs is
// ended after 20 s).
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"

namespace stats_test {

inline test_support::RunResult shell(const test_support::ScratchFolder& folder,
                                     const std::string& command) {
  test_support::ChildSetup setup;
  setup.argv = {"bash", "-c", command};
  setup.folder = folder.path();
  setup.env = {{"PDPROFILE", PDPROFILE_EXE},
               {"PDSTATS", PDSTATS_EXE},
               {"PDPLOT", PDPLOT_EXE}};
  setup.limit_seconds = 20;
  return test_support::run_program(setup);
}

// pdstats with these arguments, standard input empty.
inline test_support::RunResult pdstats(
    const test_support::ScratchFolder& folder,
    const std::vector<std::string>& args) {
  std::vector<std::string> argv = {PDSTATS_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_program(argv, folder.path());
}

}  // namespace stats_test
