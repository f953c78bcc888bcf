// pdstats unmix: the source and sink profiles and their samples read from
// the files the command line names, the library's fit, and its tables and
// models as the files of the run.
#pragma once

#include <string>
#include <vector>

#include "pdstats/command_line.h"
#include "suite/note.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"

namespace pdstats {

struct UnmixOutput {
  std::string table;                       // a row a sink and source
  std::vector<writing::OutputFile> files;  // --fit's table, --models' files
  suite::Notes notes;
};

UnmixOutput run_unmix(const pdstats::CommandLine& cl);

// The sources read as profiles, and the outputs --fit and --models name,
// checked before anything is read.
void guard_unmix_files(const pdstats::CommandLine& cl,
                       writing::OutputGuard& guard);

}  // namespace pdstats
