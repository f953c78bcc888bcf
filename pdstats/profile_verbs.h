// compare, peaks and map from their command lines: the profile files and
// their samples read, the library's analysis called, its tables as CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdstats/command_line.h"
#include "samples/named_inputs.h"
#include "statistics/sample_source.h"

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

// The samples of the command line's profile files, checked against them;
// each note (what `left_out` of a profile without its sample, none where
// null) told on standard error as it is met, those before a failure too.
// The profile files `paths` (profiles or KDEs, never both), named as
// compare names them, each with its sample beside it or from the command
// line's --samples, checked against it (none where there is none).
struct NamedFiles {
  std::vector<samples::NamedProfile> profiles;
  std::vector<std::optional<samples::NamedSample>> samples;
};
NamedFiles read_named_files(const pdstats::CommandLine& cl,
                            const std::vector<std::string>& paths);

statistics::ProfileSamples samples_of_files(
    const pdstats::CommandLine& cl,
    const std::vector<const profiles::Profile*>& profiles,
    const char* left_out);

}  // namespace pdstats
