// The commands, each from its command line to the text it writes.
#pragma once

#include <string>
#include <vector>

#include "statistics/command_line.h"
#include "writing/atomic_file.h"

namespace statistics {

// The maximum depositional ages as CSV and, with --plot, their picture as
// SVG of kMdaWidth by `height` pixels; notes for standard error (rows a
// values-only sample leaves empty).
struct MdaOutput {
  std::string csv;
  std::string svg;
  int height = 0;
  // Why a method gave no age for a sample, or what to know of the age it
  // gave; for standard error, in the table's order.
  std::vector<std::string> notes;
};
MdaOutput run_mda(const CommandLine& cl);

// The KDE of each sample and its record, and the table of the bandwidths.
struct KdeOutput {
  std::vector<writing::OutputFile> files;
  std::string table;
  std::vector<std::string> notes;  // KDEs named apart in -d's folder
};
KdeOutput run_kde(const CommandLine& cl);

// Where kde writes the KDE of each sample: beside it, or into the folder
// (-d), where names that a file system may take for one (equal but for
// case or Unicode form, or equal) are told apart by "_2", "_3"..., each
// such name told in `notes`.
std::vector<std::string> kde_paths(const CommandLine& cl,
                                   std::vector<std::string>* notes = nullptr);

}  // namespace statistics
