// compare, peaks and map from their command lines: the profile files and
// their samples read, the library's analysis called, its tables as CSV.
#pragma once

#include <string>

#include "pdstats/command_line.h"

namespace pdstats {

// The CSV table of compare and peaks; the notes of profiles without their
// sample go to standard error as they are met.
std::string run_compare(const pdstats::CommandLine& cl);
std::string run_peaks(const pdstats::CommandLine& cl);

// The map's coordinates as CSV, its picture as SVG, and with --shepard
// its Shepard plot as SVG.
struct MapOutput {
  std::string csv;
  std::string svg;
  std::string shepard_svg;
};
MapOutput run_map(const pdstats::CommandLine& cl);

}  // namespace pdstats
