#include "power_of_ten.h"

#include <array>

namespace textio {

namespace {

double squared_power(uint32_t k) {
  if (k == 0) return 1.0;
  double acc = 1.0;
  double sq = 10.0;
  // Every bit below the highest one multiplies in its square; the highest
  // square is multiplied last.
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

// The powers every real of the sample and the profile needs, computed once
// by the same squares.
constexpr uint32_t kept_powers = 400;

}  // namespace

double power_of_ten(uint32_t k) {
  static const std::array<double, kept_powers> kept = [] {
    std::array<double, kept_powers> table{};
    for (uint32_t i = 0; i < kept_powers; ++i) table[i] = squared_power(i);
    return table;
  }();
  return k < kept_powers ? kept[k] : squared_power(k);
}

}  // namespace textio
