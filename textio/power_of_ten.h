// 10^k in double precision by repeated squaring, every product rounded to the
// nearest double. Exact up to 10^22; the larger powers carry the rounding of
// the squares, and both the digit generator and the number reader depend on
// exactly these roundings.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace textio {

// Every bit below the highest one multiplies in its square; the highest
// square is multiplied last.
constexpr double squared_power(uint32_t k) {
  if (k == 0) return 1.0;
  double acc = 1.0;
  double sq = 10.0;
  uint32_t bit = k & 1u;
  k >>= 1;
  while (k != 0) {
    if (bit != 0) acc = acc * sq;
    sq = sq * sq;
    bit = k & 1u;
    k >>= 1;
  }
  return sq * acc;
}

// The powers every real of the sample and the profile needs, made when the
// program is built: constant evaluation rounds each product to the nearest
// double, as the processor does. From 10^309 on the last product is far
// beyond the largest double and overflows to infinity, which a constant
// evaluation may not do itself.
inline constexpr uint32_t kKeptPowers = 400;
inline constexpr uint32_t kLargestFinitePower = 308;
inline constexpr std::array<double, kKeptPowers> kept_power_table = [] {
  std::array<double, kKeptPowers> table{};
  for (uint32_t i = 0; i < kKeptPowers; ++i) {
    table[i] = i <= kLargestFinitePower
                   ? squared_power(i)
                   : std::numeric_limits<double>::infinity();
  }
  return table;
}();

inline double power_of_ten(uint32_t k) {
  return k < kKeptPowers ? kept_power_table[k] : squared_power(k);
}

}  // namespace textio
