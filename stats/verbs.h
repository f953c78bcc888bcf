// The five commands, each from its command line to the text it writes.
#pragma once

#include <string>
#include <vector>

#include "profiles/atomic_file.h"
#include "stats/command_line.h"

namespace stats {

// The check report, and whether anything was found.
struct CheckReport {
  std::string text;
  bool clean;
};
CheckReport run_check(const CommandLine& cl);

// CSV tables.
std::string run_compare(const CommandLine& cl);
std::string run_peaks(const CommandLine& cl);

// The map's coordinates as CSV and its picture as SVG.
struct MapOutput {
  std::string csv;
  std::string svg;
};
MapOutput run_map(const CommandLine& cl);

// The KDE of each sample and its record, and the table of the bandwidths.
struct KdeOutput {
  std::vector<profiles::OutputFile> files;
  std::string table;
};
KdeOutput run_kde(const CommandLine& cl);

// Where kde writes the KDE of a sample: beside it, or into the folder.
std::string kde_path(const CommandLine& cl, const std::string& sample);

}  // namespace stats
