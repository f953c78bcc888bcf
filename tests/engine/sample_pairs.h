// Samples and grids for the row-sum tests: pairs with sigma * sigma worked
// out as the tool does, and grids walked by repeated addition.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "row_sums.h"

namespace test_pairs {

inline std::vector<uint32_t> bits_of(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

struct Pairs {
  std::vector<float> mu, sigma, s2;
  app::PairArrays arrays() const { return {mu.data(), sigma.data(), s2.data(), mu.size()}; }
  void add(float m, float s) {
    mu.push_back(m);
    sigma.push_back(s);
    s2.push_back(s * s);
  }
};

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
