// YDZ: the youngest grains redrawn from their normal distributions, the
// minimum of each draw, and the mode and percentiles of the minima (the
// draws of statistics/random_draws.h: a seed gives the same bytes on every
// machine).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "statistics/mda.h"
#include "statistics/random_draws.h"

namespace statistics {

MdaResult youngest_detrital_zircon(const MdaSample& s, uint64_t seed) {
  MdaResult ysg = youngest_single_grain(s);
  if (!ysg.found) return {};
  std::size_t y = ysg.grains.front();
  double reach = s.age[y] + 2 * s.sigma[y];
  MdaResult r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.age[i] - 2 * s.sigma[i] < reach) r.grains.push_back(i);
  }

  // Draw by draw, each grain in file order.
  NormalDraws normal(seed);
  std::vector<double> minima(kYdzDraws);
  for (double& least : minima) {
    least = std::numeric_limits<double>::infinity();
    for (std::size_t i : r.grains)
      least = std::min(least, s.age[i] + s.sigma[i] * normal.next());
  }
  // The fullest of equal bins over the minima (the youngest of equals).
  const auto [least, most] = std::minmax_element(minima.begin(), minima.end());
  double low = *least, width = (*most - low) / kYdzBins;
  std::vector<int> count(kYdzBins, 0);
  for (double m : minima) {
    int bin = width > 0 ? static_cast<int>((m - low) / width) : 0;
    ++count[static_cast<std::size_t>(std::min(bin, kYdzBins - 1))];
  }
  auto fullest = static_cast<double>(
      std::max_element(count.begin(), count.end()) - count.begin());
  r.found = true;
  r.age = low + (fullest + 0.5) * width;
  r.lo = percentile(minima, 0.025);
  r.hi = percentile(minima, 0.975);
  return r;
}

}  // namespace statistics
