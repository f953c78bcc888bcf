// The kernel: the normal density with mean mu and standard deviation sigma at
// x, one single-precision rounding a step. The sign of sigma is kept, so a
// negative error gives a negative curve.
#pragma once

#include <cmath>

namespace app {

inline constexpr float sqrt_two_pi = 2.5066283f;  // bits 40206C99

// The kernel with s2 = sigma * sigma given: the one step that is the same at
// every x, so a row loop may compute it once per pair.
inline float gdist_s2(float x, float mu, float sigma, float s2) {
  float d = x - mu;
  float d2 = d * d;
  float h = d2 * 0.5f;
  float q = h / s2;
  float a = -q;
  float e = expf(a);
  float r = e / sigma;
  return r / sqrt_two_pi;
}

inline float gdist(float x, float mu, float sigma) {
  float s2 = sigma * sigma;
  return gdist_s2(x, mu, sigma, s2);
}

// a + b where, with two NaN operands, the left one is the result: the sign of
// the NaN in a profile row depends on it, and the compiler may swap the
// operands of a commutative addition.
inline float add_left(float a, float b) { return std::isnan(a) ? a : a + b; }

}  // namespace app
