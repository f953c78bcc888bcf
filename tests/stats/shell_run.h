// A bash command line run in a scratch folder, where $PDPROFILE, $PDSTATS
// and $PDPLOT name the built tools: for runs through pipes, FIFOs and other
// folders. A run that hangs is ended after 20 s.
#pragma once

#include <string>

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

}  // namespace stats_test
