// Division of floats by a per-pair constant through a double reciprocal.
//
// For floats a and b, RN_float(a / b) equals
// RN_float(RN_double((double)a * RN_double(1 / (double)b))) except in one
// class: the quotient is subnormal and exactly a rounding midpoint, which
// needs |b| = S * 2^k with S odd, S >= 3 and k >= 1 (an even integer that is
// not a power of two), and RN_double(1 / b) off by more than 2^-54 of its
// value. (Checked against every one of the 2^32 dividends for divisors in
// and out of the class, zeros, infinities, NaNs, subnormals and FLT_MAX.)
// For those divisors RN_float(RN_double((double)a / (double)b)) is exact: a
// quotient rounded to 53 bits and then to 24 rounds as the exact one does,
// 53 >= 2 * 24 + 2. So a kernel multiplies by the reciprocal where that is
// exact and divides in double where it may not be; either way no float
// multiply or divide meets a subnormal operand.
//
// With two NaN operands the hardware returns the first, so the dividend
// stays the product's first operand, pinned where the compiler might swap
// it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

// Whether dividing by b must stay a division to give the float quotient.
inline bool needs_division(float b) {
  float a = std::fabs(b);
  // Below 6 = 3 * 2 there is no S * 2^k; NaN and infinity are not integers.
  if (!(a >= 6.0f) || a == INFINITY) return false;
  float half = a * 0.5f;
  bool even_integer = std::trunc(half) == half;
  bool power_of_two = (std::bit_cast<uint32_t>(a) & 0x7FFFFF) == 0;
  if (!even_integer || power_of_two) return false;
  double d = a;
  double reciprocal = 1.0 / d;
  // 1 - d * RN(1 / d) is exact in double: the reciprocal's relative error.
  double error = std::fma(-d, reciprocal, 1.0);
  return std::fabs(error) > 0x1p-54;
}

}  // namespace engine
