#include "pair_windows.h"

#include <cmath>

namespace engine {

namespace {

// Below this s2 the squares near the window's edge could leave the normal
// range, where the error bounds below do not hold.
constexpr float kSmallestWindowedS2 = 0x1p-100f;

}  // namespace

bool has_window(float mu, float s2) {
  return std::isfinite(mu) && std::isfinite(s2) && s2 >= kSmallestWindowedS2;
}

// q is rounded three times after the exact x - mu (d, d * d, the division;
// the halving is exact here), each by at most 2^-24 of its value, and every
// step only grows with |x - mu|. So |x - mu| above sqrt(2 * bound * s2) *
// (1 + 2^-22) already gives q above the bound; the window takes 2^-17. The
// extra 2^-40 of |mu| covers the rounding of the edges themselves in double.
PairWindow window_of(float mu, float s2) {
  double half_width = std::sqrt(2.0 * static_cast<double>(kZeroExponentBound) *
                                static_cast<double>(s2)) *
                      (1.0 + 0x1p-17);
  double slack = std::fabs(static_cast<double>(mu)) * 0x1p-40;
  return {static_cast<double>(mu) - half_width - slack,
          static_cast<double>(mu) + half_width + slack};
}

}  // namespace engine
