// pdstats endmembers: the sinks' profiles and samples read from the files
// the command line names, the library's factorisation, and its tables and
// end members as the files of the run.
#pragma once

#include <string>
#include <vector>

#include "pdstats/command_line.h"
#include "suite/note.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"

namespace pdstats {

struct EndmembersOutput {
  std::string table;                       // a row a sink and end member
  std::vector<writing::OutputFile> files;  // --fit's table, --endmembers'
  suite::Notes notes;
};

EndmembersOutput run_endmembers(const pdstats::CommandLine& cl);

// The outputs --fit and --endmembers name, checked before anything is read.
void guard_endmembers_files(const pdstats::CommandLine& cl,
                            writing::OutputGuard& guard);

}  // namespace pdstats
