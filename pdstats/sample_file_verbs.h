// pdstats' verbs on sample files and tables (check, import, pool): the
// files named on the command line handed to the library, and what it gives
// back made into the command's text and files.
#pragma once

#include <string>
#include <vector>

#include "pdstats/command_line.h"
#include "writing/atomic_file.h"

namespace pdstats {

// The check report, and whether anything was found.
struct CheckReport {
  std::string text;
  bool clean;
};
CheckReport run_check(const pdstats::CommandLine& cl);

// The table of the sample files written, and notes for standard error
// (rows left out, errors halved, names changed).
struct ImportReport {
  std::string table;
  std::vector<std::string> notes;
  // The sample files, to be written as one set with the table; none may
  // replace a file unless --force.
  std::vector<writing::OutputFile> files;
};
ImportReport run_import(const pdstats::CommandLine& cl);

// The pooled sample's file (-o) and the CSV of what went into it.
struct PoolReport {
  writing::OutputFile file;
  std::string table;
};
PoolReport run_pool(const pdstats::CommandLine& cl);

}  // namespace pdstats
