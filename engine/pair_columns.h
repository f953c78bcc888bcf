// The pairs of a sample as three columns: values, errors, and the squares
// of the errors, the one kernel step that is the same at every row.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel.h"

namespace engine {

// What the kernels take: n pairs, 0-based.
struct PairView {
  const float* mu;
  const float* sigma;
  const float* s2;
  size_t n;
};

struct PairColumns {
  std::vector<float> mu, sigma, s2;

  size_t size() const { return mu.size(); }
  bool empty() const { return mu.empty(); }

  void add(float value, float error) {
    mu.push_back(value);
    sigma.push_back(error);
    s2.push_back(error_square(error));
  }

  // Pair j of another set of columns, its square carried over.
  void append(const PairView& from, size_t j) {
    mu.push_back(from.mu[j]);
    sigma.push_back(from.sigma[j]);
    s2.push_back(from.s2[j]);
  }

  void clear() {
    mu.clear();
    sigma.clear();
    s2.clear();
  }

  PairView view(size_t from, size_t to) const {
    return {mu.data() + from, sigma.data() + from, s2.data() + from, to - from};
  }
  PairView view() const { return view(0, size()); }
};

}  // namespace engine
