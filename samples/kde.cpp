// The KDEs of samples in memory: each sample's bandwidth, its rows through
// the engine, and the texts of its file and record, made whole.
#include "samples/kde.h"

#include <algorithm>
#include <optional>

#include "engine/profile_engine.h"
#include "samples/kde_botev.h"
#include "samples/kde_grid_of.h"
#include "suite/error.h"

namespace samples {

namespace {

// The median, as R takes it: the mean of the middle two of an even count.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half]
                                : (values[half - 1] + values[half]) / 2;
}

struct Sample {
  const NamedSample* given;
  std::vector<float> centres;
  std::optional<BotevBandwidth> own;
};

std::string no_bandwidth(const Sample& s) {
  std::size_t n = s.given->pairs.value.size();
  return s.given->label +
         ": Botev's bandwidth needs two different values, and " +
         (n == 1 ? std::string("it has one grain")
                 : "its " + std::to_string(n) + " grains are all equal") +
         "; give --bandwidth H (or --same-bandwidth, to take the other "
         "samples')";
}

KdeGrid grid_of_request(const KdeRequest& request) {
  if (!request.grid_of) return request.grid;
  std::optional<std::pair<double, double>> bounds;
  if (request.grid_of_bounds)
    bounds.emplace(request.grid.low, request.grid.high);
  return grid_of(*request.grid_of, bounds);
}

}  // namespace

const char* kde_method_name(KdeMethod method) {
  return method == KdeMethod::Fixed   ? "fixed"
         : method == KdeMethod::Botev ? "botev"
                                      : "adaptive";
}

KdeResult kde(const KdeRequest& request) {
  const KdeOptions& options = request.options;
  KdeGrid grid = grid_of_request(request);
  KdeResult out;
  // A grid that cannot be is refused before any sample is looked at.
  kde_grid(grid);

  std::vector<Sample> all(request.samples.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i].given = &request.samples[i];
    all[i].centres = kde_centres(request.samples[i].pairs, options.log,
                                 request.samples[i].label);
  }

  // Step 1: each sample's own bandwidth, the samples side by side.
  if (options.method != KdeMethod::Fixed) {
    engine::parallel_for(all.size(), [&](std::size_t i) {
      all[i].own = botev_bandwidth(all[i].centres);
    });
  }
  std::optional<float> common;
  if (options.same_bandwidth && !all.empty()) {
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
  std::vector<KdeSettings> settings(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Sample& s = all[i];
    KdeSettings& one = settings[i];
    one.method = options.method;
    one.log = options.log;
    one.grid = grid;
    one.grains = s.given->pairs.value.size();
    one.sample = s.given->label;
    if (i < request.sample_files.size())
      one.sample_file = request.sample_files[i];
    one.same_bandwidth = options.same_bandwidth;
    if (options.method == KdeMethod::Fixed) {
      one.bandwidth = options.bandwidth;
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
  out.kdes.resize(all.size());
  out.bandwidths.resize(all.size());
  engine::parallel_for(all.size(), [&](std::size_t i) {
    KdeOfSample& one = out.kdes[i];
    one.name = all[i].given->name;
    KdeRows rows = kde_rows(all[i].given->pairs, settings[i]);
    one.text = kde_text(rows);
    one.record = kde_record_text(settings[i], rows, &one.text);
    auto [least, most] =
        std::minmax_element(rows.width.begin(), rows.width.end());
    KdeBandwidthRow& row = out.bandwidths[i];
    row.sample = one.name;
    row.grains = settings[i].grains;
    row.outside = rows.outside;
    row.method = options.method;
    row.log = options.log;
    row.bandwidth = settings[i].bandwidth;
    if (all[i].own) row.root = all[i].own->root;
    row.least_width = *least;
    row.greatest_width = *most;
    if (request.keep_rows) one.rows = std::move(rows);
  });
  return out;
}

}  // namespace samples
