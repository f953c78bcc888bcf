// The kernel: the normal density with mean mu and standard deviation sigma at
// x, one single-precision rounding a step. The sign of sigma is kept, so a
// negative error gives a negative curve.
#pragma once

#include <cmath>

#include "profile_engine.h"

namespace engine {

inline constexpr float kSqrtTwoPi = 2.5066283f;  // bits 40206C99

// The one step of the kernel that is the same at every x, so a row loop may
// take it once per pair.
inline float error_square(float sigma) { return sigma * sigma; }

// The kernel with s2 = error_square(sigma) given.
inline float gdist_s2(float x, float mu, float sigma, float s2) {
  float d = x - mu;
  float d2 = d * d;
  float h = d2 * 0.5f;
  float q = h / s2;
  float a = -q;
  float e = expf(a);
  float r = e / sigma;
  return r / kSqrtTwoPi;
}

inline float gdist(float x, float mu, float sigma) {
  return gdist_s2(x, mu, sigma, error_square(sigma));
}

}  // namespace engine
