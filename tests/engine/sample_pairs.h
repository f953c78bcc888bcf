// Samples and grids for the row-sum tests: pair columns as the tool makes
// them, and grids walked by repeated addition.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "pair_columns.h"

namespace test_pairs {

inline std::vector<uint32_t> bits_of(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

using Pairs = engine::PairColumns;

// The profile's grid from xmin towards xmax.
inline std::vector<float> walk(float xmin, float xmax) {
  float range = xmax - xmin;
  float dx = range / (range <= 400.0f ? 2048.0f : 16384.0f);
  std::vector<float> x;
  for (float v = xmin;;) {
    x.push_back(v);
    v = v + dx;
    if (!(v < xmax)) break;
  }
  return x;
}

}  // namespace test_pairs
