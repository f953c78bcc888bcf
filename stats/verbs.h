// The four commands, each from its command line to the text it writes.
#pragma once

#include <string>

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

// The map's coordinates as CSV, its picture as SVG, and with --shepard
// its Shepard plot as SVG.
struct MapOutput {
  std::string csv;
  std::string svg;
  std::string shepard_svg;
};
MapOutput run_map(const CommandLine& cl);

}  // namespace stats
