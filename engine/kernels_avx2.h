// The kernel on 8 rows a vector, for processors with AVX2 and FMA; callable
// only there. Fused picks the build of the exponential with fused
// multiply-adds; both builds exist for both kernels.
#pragma once

#include <cstddef>

#include "pair_columns.h"

namespace engine {

inline constexpr size_t vector_rows = 8;

// rows a multiple of 8.
template <bool Fused>
void row_sums_avx2(const float* x, float* sums, size_t rows,
                   const PairView& pairs);

// For pairs that have a window, on finite rows; rows a multiple of 32.
template <bool Fused>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows,
                            const PairView& pairs);

// The vector replica of the exponential on 8 inputs.
void exp8_replica(const float* in, float* out, bool fused);

}  // namespace engine
