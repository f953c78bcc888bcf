// Samples and grids for the row-sum tests: pair columns as the tool makes
// them, and grids walked by repeated addition.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pair_columns.h"
#include "profile_engine.h"

namespace test_pairs {

inline std::vector<uint32_t> bits_of(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

using Pairs = engine::PairColumns;

// The profile's grid from xmin towards xmax, as the tool walks it.
inline std::vector<float> walk(float xmin, float xmax) {
  return engine::walk_grid(xmin, xmax).x;
}

// One of the pairs that take the special paths, in place of (m, s): NaN and
// infinite values and errors, errors of zero and negative errors, subnormal
// values and errors, squares that are subnormal or overflow, errors far
// wider or far narrower than the range. Any other which keeps the pair.
inline void make_special(int which, float width, float& m, float& s) {
  switch (which) {
    case 1:
      m = NAN;
      break;
    case 2:
      s = -NAN;
      break;
    case 3:
      m = -INFINITY;
      break;
    case 4:
      s = INFINITY;
      break;
    case 5:
      s = 0.0f;
      break;
    case 6:
      s = -s;
      break;
    case 7:
      m = 1e-40f;
      break;
    case 8:
      s = 1e-20f;
      break;  // its square is subnormal
    case 9:
      s = 3e38f;
      break;
    case 10:
      s = width * 10.0f;
      break;
    case 11:
      s = 1e-6f;
      break;
    case 12:
      m = INFINITY;
      break;
    case 13:
      s = -INFINITY;
      break;
    case 14:
      s = 1e-41f;
      break;
    default:
      break;
  }
}

// Values spread over the range and beyond it, errors of a few percent of
// the value down to far below a row's step. With specials, the values that
// are computed everywhere are mixed in (make_special). A NaN term makes a
// row's sum NaN for good, so a sample without them is needed too: with
// them, a wrong term later in the row would not show.
inline Pairs spread_pairs(std::mt19937& rng, size_t n, float lo, float hi,
                          bool specials) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 60);
  float width = hi - lo;
  Pairs p;
  for (size_t j = 0; j < n; ++j) {
    float m = lo - 0.1f * width + 1.2f * width * unit(rng);
    float s = std::fabs(m) * (0.001f + 0.05f * unit(rng)) + 1e-3f;
    if (specials) make_special(pick(rng), width, m, s);
    p.add(m, s);
  }
  return p;
}

}  // namespace test_pairs
