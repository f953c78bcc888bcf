// The plain loop: every term with the platform's own expf.
#pragma once

#include <cstddef>

#include "pair_columns.h"

namespace engine {

void row_sums_scalar(const float* x, float* sums, size_t rows,
                     const PairView& pairs);

}  // namespace engine
