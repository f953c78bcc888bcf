#include "kernels_scalar.h"

#include "kernel.h"

namespace engine {

void row_sums_scalar(const float* x, float* sums, size_t rows,
                     const PairView& pairs) {
  for (size_t i = 0; i < rows; ++i) {
    float sum = sums[i];
    for (size_t j = 0; j < pairs.n; ++j) {
      sum = add_left(sum, gdist_s2(x[i], pairs.mu[j], pairs.sigma[j], pairs.s2[j]));
    }
    sums[i] = sum;
  }
}

}  // namespace engine
