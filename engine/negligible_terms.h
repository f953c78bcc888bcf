// Terms that cannot change a running sum far above them, left out exactly.
//
// Step 1, the rounding: for a float sum S > 0 and a term 0 <= k <= 2^-26 S,
// RN(S + k) = S: the float above S lies at least 2^-24 S beyond it (at
// 2^-149 for a subnormal S, where k <= 2^-152), so S + k is nearer to S.
// Adding terms that are never negative keeps S at or above its value at any
// earlier point of the file order; a pair with a negative error (or NaN)
// is always computed, and no term is left out after it until the sums are
// looked at again.
//
// Step 2, the term's bound: over rows at least dmin from mu, the kernel's
// q = RN(RN(RN(d * d) * 0.5) / s2), d = RN(x - mu), is at least
// dmin^2 / (2 s2) (1 - 2^-24)^4; least_q() takes 2^-20 off that. The
// exponential is within one unit in the last place, r and the term are
// rounded once each: k <= exp(-q)(1 + 2^-20) / (sigma sqrt(2 pi)), plus at
// most 2^-148 (1 + 1 / (sigma sqrt(2 pi))) where e, r or k is subnormal.
// A windowed pair has sigma >= 2^-50, so for S >= 2^-60 that absolute part
// is below 2^-27 S.
//
// Step 3, the test: with log_scale <= ln(sigma sqrt(2 pi)) and
// skip_level(S) = -ln S + 27 ln 2 + 10^-5 (which covers the factor
// 1 + 2^-20 and the rounding of the logarithms), q >= skip_level - log_scale
// gives k <= 2^-27 S + 2^-27 S = 2^-26 S.
//
// The same bound leaves out a pair at rows where least_q() is above
// kZeroExponentBound: every term there is an exact zero (pair_windows.h).
#pragma once

#include <algorithm>
#include <cmath>

#include "kernel.h"

namespace engine {

// A lower bound of ln(sigma * kSqrtTwoPi); -infinity where the terms may
// be negative or NaN, so that the pair is never left out.
inline float log_scale_of(float sigma) {
  if (!(sigma > 0.0f)) return -INFINITY;
  double scale =
      std::log(static_cast<double>(sigma) * static_cast<double>(kSqrtTwoPi));
  // Far more than the float rounding of the logarithm.
  return static_cast<float>(scale - 1e-4 * (1.0 + std::fabs(scale)));
}

// The least q at which a term is negligible against every sum at or above
// smallest_sum: +infinity where no term may be left out.
inline double skip_level(float smallest_sum) {
  if (!(smallest_sum >= 0x1p-60f) || smallest_sum == INFINITY) return INFINITY;
  return -std::log(static_cast<double>(smallest_sum)) +
         27.0 * 0.6931471805599453 + 1e-5;
}

// A lower bound of the kernel's q at every row in [x_low, x_high].
inline double least_q(float mu, double inv_s2, float x_low, float x_high) {
  double m = mu;
  double dmin = std::max(
      {static_cast<double>(x_low) - m, m - static_cast<double>(x_high), 0.0});
  return dmin * dmin * (0.5 * inv_s2) * (1.0 - 0x1p-20);
}

}  // namespace engine
