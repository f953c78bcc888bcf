// Where a pair's kernel can be nonzero. The exponential of -q is exactly +0
// once q exceeds kZeroExponentBound, and so is every later step of the
// kernel up to its sign; adding a zero to a row's running sum (which is
// never -0) leaves every bit of it. A pair may therefore be left out of a
// row where q is certainly above the bound, and nowhere else.
#pragma once

#include <cstdint>

#include "exp_replica.h"

namespace engine {

// The exponential's own zero: expf is +0 below the replica's
// kUnderflowBelow, so the bound is its negation and moves with it.
inline constexpr float kZeroExponentBound = -exp_replica::kUnderflowBelow;

// The x interval outside which the pair's q is above the bound at every
// float x; every x inside is computed.
struct PairWindow {
  double lo, hi;
};

// Only pairs with a finite value and a finite, not too small s2 get a
// window; the others (an error of 0, NaN, infinity, subnormal squares) are
// computed at every row.
bool has_window(float mu, float s2);

// The window of a pair that has one.
PairWindow window_of(float mu, float s2);

}  // namespace engine
