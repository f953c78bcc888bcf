// pdstats' verbs of samples that make KDEs and depositional ages: the
// command line made into the library's request, the samples read from
// their files, and the library's result made into the files and the table
// the command writes.
#pragma once

#include <string>
#include <vector>

#include "pdstats/command_line.h"
#include "writing/atomic_file.h"

namespace pdstats {

// Where kde writes the KDE of each sample: beside it, or into the folder
// (-d), where names that a file system may take for one (equal but for
// case or Unicode form, or equal) are told apart by "_2", "_3"..., each
// such name told in `notes`.
std::vector<std::string> kde_paths(const pdstats::CommandLine& cl,
                                   std::vector<std::string>* notes = nullptr);

// The KDE of each sample and its record, and the table of the bandwidths.
struct KdeOutput {
  std::vector<writing::OutputFile> files;
  std::string table;
  std::vector<std::string> notes;  // for standard error
};
KdeOutput run_kde(const pdstats::CommandLine& cl);

// The maximum depositional ages as CSV and, with --plot, their picture as
// SVG of kMdaWidth by `height` pixels; notes for standard error, in the
// table's order.
struct MdaOutput {
  std::string csv;
  std::string svg;
  int height = 0;
  std::vector<std::string> notes;
};
MdaOutput run_mda(const pdstats::CommandLine& cl);

}  // namespace pdstats
