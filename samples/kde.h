// Kernel density estimates of samples in memory: each sample's bandwidth
// (Botev's, a fixed one or Abramson's widths on a Botev pilot), its rows
// through the engine (samples/kde_file.h), the text of its .kde file and of
// the record beside it, and the table of the bandwidths. The samples'
// files, the KDEs' paths and the writing are the caller's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "samples/kde_file.h"
#include "samples/named_inputs.h"
#include "suite/note.h"

namespace samples {

// pdstats kde's options, with its defaults.
struct KdeOptions {
  KdeMethod method = KdeMethod::Botev;
  float bandwidth = 0;  // Fixed: every grain's width, in x units
  // One bandwidth for every sample (Botev, Adaptive): the median of theirs.
  bool same_bandwidth = false;
  bool log = false;  // the estimate of ln x, turned back to x
};

struct KdeRequest {
  std::vector<NamedSample> samples;
  // The grid: Points or Step over [low, high] (pdstats' --range), or any
  // grid a record holds.
  KdeGrid grid;
  // Or the x column of this profile (pdstats' --grid-of of a .prob): the
  // walk that writes it, of the bounds `grid` gives where `grid_of_bounds`.
  std::optional<NamedProfile> grid_of;
  bool grid_of_bounds = false;
  // Where each sample's file is from its KDE's folder, told in the record
  // (sample_file=); empty for a sample that is no file to be read again.
  // Empty: none for every sample.
  std::vector<std::string> sample_files;
  KdeOptions options;
  // Whether each KDE's rows are kept beside its texts (a caller that only
  // writes the files spares their memory, a tenth of a megabyte a 16,384
  // rows).
  bool keep_rows = true;
};

// One row of the table of bandwidths, as pdstats kde prints it but for the
// path of the KDE file.
struct KdeBandwidthRow {
  std::string sample;  // its name
  std::size_t grains = 0;
  std::size_t outside = 0;  // grains outside the grid's range
  KdeMethod method = KdeMethod::Botev;
  bool log = false;  // the scale: "log" or "linear"
  float bandwidth = 0;
  // Whether Botev's equation had a root; none where no Botev bandwidth of
  // its own was sought (Fixed) or found (a sample without spread).
  std::optional<bool> root;
  float least_width = 0, greatest_width = 0;
};

struct KdeOfSample {
  std::string name;
  std::optional<KdeRows> rows;  // where the request keeps them
  std::string text;             // the .kde file, byte for byte
  std::string record;           // the .kde.settings record beside it
};

struct KdeResult {
  std::vector<KdeOfSample> kdes;  // in the samples' order
  std::vector<KdeBandwidthRow> bandwidths;
  suite::Notes notes;
};

// Throws suite::Error, naming the options as pdstats does, where they do
// not go together (points and step, one bandwidth for all with a fixed
// one, a log estimate over a range from 0 or below), where the grid cannot
// be made, and for a sample that gives no KDE (named by its label).
KdeResult kde(const KdeRequest& request);

// The method's name in the table: "fixed", "botev" or "adaptive".
const char* kde_method_name(KdeMethod method);

}  // namespace samples
