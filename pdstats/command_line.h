// pdstats' command line: the verb, its files and the options of each verb,
// read once into one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "profiles/peaks.h"
#include "samples/kde_file.h"
#include "samples/table_import.h"
#include "statistics/mda.h"
#include "statistics/metric.h"
#include "statistics/sample_size.h"
#include "statistics/unmix.h"

namespace pdstats {

enum class Verb {
  Check,
  Compare,
  Peaks,
  Map,
  Import,
  Mda,
  Kde,
  Pool,
  Unmix,
  Endmembers
};

struct CommandLine {
  Verb verb = Verb::Check;
  std::vector<std::string> files;
  std::string output;  // standard output when empty (for map: the SVG)
  bool help = false;
  bool version = false;
  // check: what each sample's size can miss, unless no_sample_size
  statistics::SampleSizeOptions sample_size;
  bool no_sample_size = false;
  bool sample_size_given = false;  // --fraction or --confidence
  // compare, peaks, map: the raw samples.
  std::vector<std::string> samples;  // in the order of the files, if given
  bool no_samples = false;           // not even the ones beside the files
  // compare
  std::optional<statistics::Metric> matrix;
  // peaks
  profiles::PeakOptions peak_options;
  // map
  statistics::Metric map_metric = statistics::Metric::Likeness;
  bool nonmetric = false;
  std::string csv_output;  // the coordinates; standard output when empty
  // import
  samples::TableOptions table;
  // import and kde: where their files go (the current folder for import,
  // beside each sample for kde, when empty)
  std::string folder;
  bool force = false;  // existing sample files may be replaced
  // mda
  std::vector<statistics::MdaMethod> methods = statistics::all_mda_methods();
  uint64_t seed = statistics::kDefaultSeed;
  std::string plot_output;     // no picture when empty
  std::string shepard_output;  // the Shepard plot, when given
  // mda's and map's pictures: the title, and the y axis title where given
  std::string picture_title;
  std::optional<std::string> picture_ylabel;
  // kde: the grid (--range with --points or --step, or --grid-of), the
  // bandwidths and the folder of the files.
  samples::KdeGrid kde_grid;
  std::string kde_grid_of;
  samples::KdeMethod kde_method = samples::KdeMethod::Botev;
  float kde_bandwidth = 0;  // --bandwidth
  bool kde_range = false;   // --range given
  bool kde_botev = false;   // --botev given
  bool same_bandwidth = false;
  bool kde_log = false;
  // unmix: the sources (the files are the sinks), the fit's options, the
  // table of each sink's fit and the folder of the modelled profiles.
  std::vector<std::string> sources;
  statistics::UnmixOptions unmix;
  std::string fit_output;
  std::string models_folder;
  std::string replicates_output;
  // endmembers: the ranks (--rank K: K to K), the starts; the folder of the
  // end members is models_folder and the ranks' table fit_output.
  std::pair<std::size_t, std::size_t> endmember_ranks{0, 0};
  std::size_t endmember_starts = 1;
};

extern const char* const kUsage;
extern const char* const kVersion;  // "pdstats VERSION"

// Reads the arguments after the program name. Throws suite::Error for
// an unknown verb or option, a missing or bad value, or no file at all.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace pdstats
