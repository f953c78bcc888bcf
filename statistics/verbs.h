// The commands, each from its command line to the text it writes.
#pragma once

#include <string>
#include <vector>

#include "statistics/command_line.h"
#include "writing/atomic_file.h"

namespace statistics {

// The check report, and whether anything was found.
struct CheckReport {
  std::string text;
  bool clean;
};
CheckReport run_check(const CommandLine& cl);

// CSV tables.
std::string run_compare(const CommandLine& cl);
std::string run_peaks(const CommandLine& cl);

// The map's coordinates as CSV, its picture as SVG, and with --shepard
// its Shepard plot as SVG.
struct MapOutput {
  std::string csv;
  std::string svg;
  std::string shepard_svg;
};
MapOutput run_map(const CommandLine& cl);

// The table of the sample files written, and notes for standard error
// (rows left out, errors halved, names changed).
struct ImportReport {
  std::string table;
  std::vector<std::string> notes;
  // The sample files, to be written as one set with the table; none may
  // replace a file unless --force.
  std::vector<writing::OutputFile> files;
};
ImportReport run_import(const CommandLine& cl);
// The pooled sample's file (-o) and the CSV of what went into it.
struct PoolOutput {
  writing::OutputFile file;
  std::string table;
};
PoolOutput run_pool(const CommandLine& cl);

}  // namespace statistics
