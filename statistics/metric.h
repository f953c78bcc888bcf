// What compare's matrix and map's distances can be made of: the profile
// metrics of a pair's densities and the two-sample tests of its samples.
#pragma once

#include <string>

namespace statistics {

enum class Metric { Similarity, Likeness, R2, Ks, KsP, Kuiper, KuiperP };

// The metric's name as options and CSV headers spell it.
const char* metric_name(Metric metric);

// The metric of that name: of all of them (compare's matrix), or of the
// distances a map takes (`for_map`: likeness, similarity, r2, ks). Throws
// suite::Error naming `option` and the names it takes.
Metric parse_metric(const std::string& option, const std::string& text,
                    bool for_map);

}  // namespace statistics
