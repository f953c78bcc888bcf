// The pairs a windowed kernel computes on one pass of rows, picked a look at
// the sums at a time before any is computed: those whose terms are neither
// exact zeros on the pass (pair_windows.h) nor negligible against every sum
// of it (negligible_terms.h). Without a branch on the outcome, which follows
// no pattern a processor could learn.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "negligible_terms.h"
#include "pair_columns.h"
#include "pair_windows.h"

namespace engine {

// The sums are looked at again after this many pairs.
inline constexpr size_t kPairsPerLook = 64;

// Writes to picked the positions of the pairs from .. to of p (at most
// kPairsPerLook) that the pass on rows x_low .. x_high computes, in file
// order; level is skip_level() of the least sum. Returns how many.
inline size_t pick_pairs(const PairView& p, size_t from, size_t to, float x_low,
                         float x_high, double level, uint32_t* picked) {
  size_t count = 0;
  for (size_t j = from; j < to; ++j) {
    size_t k = p.at(j);
    double q_low = least_q(p.mu[k], p.inv_s2[k], x_low, x_high);
    bool kept =
        !(q_low > kZeroExponentBound || q_low >= level - p.log_scale[k]);
    // After a term that may be negative, no later one of the look is
    // negligible: the sums may have fallen below the least one seen.
    level = kept && !(p.sigma[k] > 0.0f) ? INFINITY : level;
    picked[count] = static_cast<uint32_t>(k);
    count += kept;
  }
  return count;
}

}  // namespace engine
