// Division by a per-pair constant through a double reciprocal, against the
// float division itself on every stride-th of the 2^32 dividends
// (PDPROFILE_SWEEP_STRIDE, 1 unless set), for divisors in the class that
// keeps the division, next to it and far from it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "float_sweep.h"
#include "reciprocal_division.h"

namespace {

// The division as the kernels take it: the reciprocal's product where
// that is exact, the double quotient where it may not be.
float as_kernels_divide(float a, float b, double reciprocal) {
  if (engine::needs_division(b)) {
    return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
  }
  // Held apart, so that a signalling NaN dividend is quieted by the
  // conversion as in the kernels, not folded back to itself.
  volatile double dividend = a;
  double q = dividend * reciprocal;
  // The dividend's NaN wins, as in the float division.
  return static_cast<float>(a != a ? dividend : q);
}

TEST(ReciprocalDivisionExhaustive, GivesTheFloatQuotientOfEveryDividend) {
  const float divisors[] = {
      98.0f,          -98.0f,   196.0f,
      150.0f,         198.0f,   3.0f * 0x1p26f,
      0x1p26f + 8.0f, 97.0f,    6.0f,
      2.5066283f,     1.5f,     -0.75f,
      1e-45f,         1e-39f,   0x1.fffffep127f,
      0.0f,           INFINITY, std::bit_cast<float>(0xFFC01234u)};
  for (float b : divisors) {
    const double reciprocal = 1.0 / static_cast<double>(b);
    test_sweep::Outcome o =
        test_sweep::sweep_floats([b, reciprocal](uint32_t bits) {
          float a = std::bit_cast<float>(bits);
          volatile float divisor = b;  // a real division, not folded
          float want = a / divisor;
          float got = as_kernels_divide(a, b, reciprocal);
          return std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
        });
    EXPECT_EQ(o.failures, 0u)
        << "divisor " << b << ", first dividend bits " << std::hex << o.first;
  }
}

}  // namespace
