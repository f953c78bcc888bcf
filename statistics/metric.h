// What compare's matrix and map's distances can be made of: the profile
// metrics of a pair's densities and the two-sample tests of its samples.
#pragma once

#include <string>

namespace statistics {

enum class Metric {
  Similarity,
  Likeness,
  R2,
  Ks,
  KsP,
  Kuiper,
  KuiperP,
  W1,
  W2
};

// The metric's name as options and CSV headers spell it.
const char* metric_name(Metric metric);

// The metric of that name: of all of them (compare's matrix), or of the
// distances a map takes (`for_map`: likeness, similarity, r2, ks, w2). Throws
// suite::Error naming `option` and the names it takes.
Metric parse_metric(const std::string& option, const std::string& text,
                    bool for_map);

// Whether the metric is made of the samples (the tests and the
// Wasserstein distances), not of the profiles' densities.
bool is_sample_metric(Metric metric);

// Whether the map takes the metric.
bool is_map_metric(Metric metric);

// The names the map takes, "likeness, similarity, r2, ks, w2".
std::string map_metric_names();

}  // namespace statistics
