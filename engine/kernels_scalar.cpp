/*
 * For each row, adds every pair's term in view order to the sum passed in; the sum stands left so
 * its NaN wins.
 */
#include "kernels_scalar.h"

#include "kernel.h"

namespace engine {

void row_sums_scalar(const float* x, float* sums, size_t rows,
                     const PairView& pairs) {
  for (size_t i = 0; i < rows; ++i) {
    float sum = sums[i];
    for (size_t j = 0; j < pairs.n; ++j) {
      size_t k = pairs.at(j);
      sum = add_left(sum,
                     gdist_s2(x[i], pairs.mu[k], pairs.sigma[k], pairs.s2[k]));
    }
    sums[i] = sum;
  }
}

}  // namespace engine
