// Samples for the maximum depositional ages' tests: grains as (age,
// 1 sigma) pairs, in file order one a line from line 1.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "statistics/mda.h"

namespace stats_test {

using Grains = std::vector<std::pair<double, double>>;  // age, 1 sigma

inline statistics::MdaSample sample_of(const Grains& grains) {
  std::vector<float> value, error;
  std::vector<int64_t> line;
  for (const auto& [age, sigma] : grains) {
    value.push_back(static_cast<float>(age));
    error.push_back(static_cast<float>(sigma));
    line.push_back(static_cast<int64_t>(line.size()) + 1);
  }
  return statistics::make_mda_sample(value, error, line, "s");
}

}  // namespace stats_test
