// Profiles for the companion tools' benchmarks: rows as pdprofile writes
// them, from a sum of random normal curves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int kProfileRows = 16384;

// The text of a profile over 0..4000 of `curves` normal curves (values 200
// to 3800, errors 10 to 80) drawn from `seed`. x steps by repeated addition
// in single precision, as pdprofile's grid does, so that every profile of
// the run has the same x column.
inline std::string synthetic_profile_text(unsigned seed, int curves) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(200, 3800), error(10, 80);
  std::vector<std::pair<double, double>> sample(
      static_cast<std::size_t>(curves));
  for (auto& s : sample) s = {value(rng), error(rng)};
  std::string text;
  const float step = 4000.0f / kProfileRows;
  float x = 0;
  double total = 0;
  for (int i = 0; i < kProfileRows; ++i, x += step) {
    double d = 0;
    for (auto [mu, sigma] : sample)
      d += std::exp(-0.5 * (x - mu) * (x - mu) / (sigma * sigma)) /
           (sigma * 2.5066283);
    d /= static_cast<double>(sample.size());
    total = std::min(100.0, total + d * step * 100);
    char row[96];
    std::snprintf(row, sizeof row, "   %.6f  %.6E  %.6E\n", double{x}, d,
                  total);
    text += row;
  }
  return text;
}

}  // namespace bench
