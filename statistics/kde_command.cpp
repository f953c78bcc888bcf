// pdstats kde: each sample's bandwidth, its rows through the engine, and the
// files and their records, made whole in memory.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/table_import.h"
#include "statistics/botev.h"
#include "statistics/csv.h"
#include "statistics/kde_grid.h"
#include "statistics/parallel.h"
#include "statistics/sample_source.h"
#include "statistics/verbs.h"
#include "suite/error.h"
#include "writing/name_fold.h"

namespace statistics {

namespace {

using samples::KdeMethod;

// The median, as R takes it: the mean of the middle two of an even count.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half]
                                : (values[half - 1] + values[half]) / 2;
}

struct Sample {
  std::string path;
  samples::SamplePairs pairs;
  std::vector<float> centres;
  std::optional<BotevBandwidth> own;
};

std::string no_bandwidth(const Sample& s) {
  std::size_t n = s.pairs.value.size();
  return s.path + ": Botev's bandwidth needs two different values, and " +
         (n == 1 ? std::string("it has one grain")
                 : "its " + std::to_string(n) + " grains are all equal") +
         "; give --bandwidth H (or --same-bandwidth, to take the other "
         "samples')";
}

}  // namespace

std::vector<std::string> kde_paths(const CommandLine& cl,
                                   std::vector<std::string>* notes) {
  std::vector<std::string> paths;
  if (cl.folder.empty()) {
    for (const std::string& sample : cl.files) paths.push_back(sample + ".kde");
    return paths;
  }
  std::string folder = cl.folder;
  if (folder.back() != '/') folder += '/';
  std::unordered_map<std::string, std::size_t> taken;
  for (const std::string& sample : cl.files) {
    std::size_t slash = sample.find_last_of('/');
    std::string name =
        slash == std::string::npos ? sample : sample.substr(slash + 1);
    std::string file = name;
    auto at = taken.find(writing::folded_name(file));
    for (int k = 2; taken.count(writing::folded_name(file)) > 0; ++k) {
      file = name + "_" + std::to_string(k);
    }
    taken.emplace(writing::folded_name(file), paths.size());
    paths.push_back(folder + file + ".kde");
    if (at != taken.end() && notes) {
      notes->push_back("the KDE of " + sample + " is written as " +
                       paths.back() + ", as " + paths[at->second] + " (of " +
                       cl.files[at->second] + ") may be the same file name");
    }
  }
  return paths;
}

KdeOutput run_kde(const CommandLine& cl) {
  samples::KdeGrid grid = cl.kde_grid;
  if (!cl.kde_grid_of.empty()) {
    std::optional<std::pair<double, double>> bounds;
    if (cl.kde_range) bounds.emplace(cl.kde_grid.low, cl.kde_grid.high);
    grid = grid_of(cl.kde_grid_of, bounds);
  }
  // A grid that cannot be is refused before any sample is read.
  samples::kde_grid(grid);

  std::vector<Sample> all(cl.files.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i].path = cl.files[i];
    // A KDE needs no errors: values-only samples are read too.
    all[i].pairs =
        read_sample_or_fail(cl.files[i], samples::SampleKinds::PairsOrValues);
    all[i].centres =
        samples::kde_centres(all[i].pairs, cl.kde_log, cl.files[i]);
  }

  // Step 1: each sample's own bandwidth, the samples side by side.
  if (cl.kde_method != KdeMethod::Fixed) {
    parallel_for(all.size(), [&](std::size_t i) {
      all[i].own = botev_bandwidth(all[i].centres);
    });
  }
  std::optional<float> common;
  if (cl.same_bandwidth) {
    std::vector<double> own;
    for (const Sample& s : all) {
      if (s.own) own.push_back(s.own->bandwidth);
    }
    if (own.empty()) throw suite::Error(no_bandwidth(all.front()));
    common = static_cast<float>(median(own));
  }

  // Step 2: the settings of each, with where its sample is from its KDE's
  // folder; a sample without a bandwidth of its own and none in common is
  // refused before any rows are made.
  KdeOutput out;
  std::vector<std::string> paths = kde_paths(cl, &out.notes);
  std::vector<samples::KdeSettings> settings(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Sample& s = all[i];
    samples::KdeSettings& one = settings[i];
    one.method = cl.kde_method;
    one.log = cl.kde_log;
    one.grid = grid;
    one.grains = s.pairs.value.size();
    one.sample = s.path;
    one.sample_file = samples::sample_place(s.path, paths[i]);
    one.same_bandwidth = cl.same_bandwidth;
    if (cl.kde_method == KdeMethod::Fixed) {
      one.bandwidth = cl.kde_bandwidth;
      continue;
    }
    if (!s.own && !common) throw suite::Error(no_bandwidth(s));
    if (s.own) {
      one.own_bandwidth = static_cast<float>(s.own->bandwidth);
      one.root = s.own->root;
    }
    one.bandwidth = common ? *common : one.own_bandwidth;
  }

  // Step 3: the rows of each through the engine, and its file and record,
  // the samples side by side.
  out.files.resize(2 * all.size());
  struct Widths {
    float least = 0, most = 0;
    std::size_t outside = 0;
  };
  std::vector<Widths> widths(all.size());
  parallel_for(all.size(), [&](std::size_t i) {
    samples::KdeRows rows = samples::kde_rows(all[i].pairs, settings[i]);
    const std::string& file = paths[i];
    std::string text = samples::kde_text(rows);
    out.files[2 * i + 1] = {profiles::kde_record_path(file),
                            samples::kde_record_text(settings[i], rows, &text)};
    out.files[2 * i] = {file, std::move(text)};
    auto [least, most] =
        std::minmax_element(rows.width.begin(), rows.width.end());
    widths[i] = {*least, *most, rows.outside};
  });

  std::vector<std::string> names = profiles::distinct_names(cl.files);
  out.table = csv_row({"sample", "kde", "grains", "outside", "method", "scale",
                       "bandwidth", "root", "least_width", "greatest_width"});
  const char* method = cl.kde_method == KdeMethod::Fixed   ? "fixed"
                       : cl.kde_method == KdeMethod::Botev ? "botev"
                                                           : "adaptive";
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string root;
    if (all[i].own) root = all[i].own->root ? "yes" : "no";
    out.table += csv_row({csv_text(names[i]), csv_text(out.files[2 * i].path),
                          std::to_string(settings[i].grains),
                          std::to_string(widths[i].outside), method,
                          cl.kde_log ? "log" : "linear",
                          samples::float_text(settings[i].bandwidth), root,
                          samples::float_text(widths[i].least),
                          samples::float_text(widths[i].most)});
  }
  return out;
}

}  // namespace statistics
