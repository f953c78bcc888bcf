// Maximum depositional ages of samples in memory, every method asked for
// on every sample: the table as typed rows, the picture as SVG text, and
// the notes. The samples' files and the table's CSV are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "samples/named_inputs.h"
#include "statistics/mda.h"
#include "statistics/mda_svg.h"
#include "suite/note.h"

namespace statistics {

// pdstats mda's options, with its defaults.
struct MdaOptions {
  std::vector<MdaMethod> methods = all_mda_methods();
  uint64_t seed = kDefaultSeed;  // of YDZ's draws
  bool picture = false;          // the SVG of the youngest grains and ages
  MdaPictureText picture_text;   // its age axis's title and its title
};

struct MdaRequest {
  // Pairs, or values alone (which give YSG alone); the grains' names where
  // the pairs keep them.
  std::vector<samples::NamedSample> samples;
  MdaOptions options;
};

// One row a sample and method, in the samples' order and the methods'.
struct MdaRow {
  std::string sample;  // its name
  MdaMethod method = MdaMethod::Ysg;
  bool found = false;  // false: the method gave no age, every cell empty
  double age = 0;
  std::optional<double> se, lo, hi, mswd;
  std::vector<int64_t> lines;  // the grains' lines, ascending
  // Their names in the order of their lines, a grain without one by its
  // line; empty where no grain of the sample has a name.
  std::vector<std::string> grains;
};

struct MdaReport {
  std::vector<MdaRow> rows;
  std::string svg;  // with options.picture: kMdaWidth by `height` pixels
  int height = 0;
  // Why a method gave no age for a sample, or what to know of the age it
  // gave, each about its sample's name; in the table's order, after the
  // samples of values alone, each about its label.
  suite::Notes notes;
};

// Throws suite::Error naming a sample's label and line for a grain no
// method can take (a NaN or infinite age, an error of 0 or below).
MdaReport mda(const MdaRequest& request);

// A sample as the methods take it (values alone with error 0, which YSG
// alone uses); throws as mda does.
MdaSample mda_sample_of(const samples::NamedSample& sample);

// The lines cell: a run of consecutive lines as "a-b", runs apart by a
// blank ("3-5 9").
std::string mda_lines_text(const std::vector<int64_t>& lines);

// The grains cell: their names apart by a blank.
std::string mda_grains_text(const std::vector<std::string>& grains);

}  // namespace statistics
