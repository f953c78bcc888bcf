// The pairs of a sample as columns: values, errors, and what the kernels
// take once per pair because it is the same at every row: the squares of
// the errors, their reciprocals in double precision, whether those
// reciprocals may stand in for the divisions (reciprocal_division.h), and
// the scale of the pair's largest term (negligible_terms.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel.h"
#include "negligible_terms.h"
#include "reciprocal_division.h"

namespace engine {

// What the kernels take: n pairs, 0-based; pair j is at position at(j) of
// the columns: j itself, or index[j] for a pick of pairs in file order.
struct PairView {
  const float* mu;
  const float* sigma;
  const float* s2;
  const double* inv_s2;     // RN(1 / s2)
  const double* inv_sigma;  // RN(1 / sigma)
  const uint8_t* divide;    // 1 where either reciprocal is not exact
  const float* log_scale;   // negligible_terms.h
  const uint32_t* index;    // nullptr: every pair from the first
  size_t n;

  size_t at(size_t j) const { return index ? index[j] : j; }

  // The pairs at positions index[0 .. count) of columns that are not a pick.
  PairView picked(const uint32_t* positions, size_t count) const {
    PairView v = *this;
    v.index = positions;
    v.n = count;
    return v;
  }
};

struct PairColumns {
  std::vector<float> mu, sigma, s2;
  std::vector<double> inv_s2, inv_sigma;
  std::vector<uint8_t> divide;
  std::vector<float> log_scale;

  size_t size() const { return mu.size(); }
  bool empty() const { return mu.empty(); }

  void add(float value, float error) {
    float square = error_square(error);
    mu.push_back(value);
    sigma.push_back(error);
    s2.push_back(square);
    inv_s2.push_back(1.0 / static_cast<double>(square));
    inv_sigma.push_back(1.0 / static_cast<double>(error));
    divide.push_back(needs_division(square) || needs_division(error));
    log_scale.push_back(log_scale_of(error));
  }

  PairView view() const {
    return {mu.data(),        sigma.data(),     s2.data(),
            inv_s2.data(),    inv_sigma.data(), divide.data(),
            log_scale.data(), nullptr,          size()};
  }
};

}  // namespace engine
