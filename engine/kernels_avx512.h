// The kernel on 16 rows a vector, for processors with AVX-512 (F, DQ, BW,
// VL); callable only there. Every single-precision step gives the bits of
// the scalar kernel; the divisions by a pair's sigma and by sqrt(2 pi) become
// products with reciprocals in double precision (reciprocal_division.h), and
// the exponential is the replica of the platform's build, Fused or plain.
#pragma once

#include <cstddef>

#include "pair_columns.h"

namespace engine {

// rows a multiple of 16.
template <bool Fused>
void row_sums_avx512(const float* x, float* sums, size_t rows,
                     const PairView& pairs);

// For pairs that have a window, on finite rows; rows a multiple of 32.
template <bool Fused>
void windowed_row_sums_avx512(const float* x, float* sums, size_t rows,
                              const PairView& pairs);

// The vector replica of the exponential on 8 inputs.
void exp8_replica_avx512(const float* in, float* out, bool fused);

}  // namespace engine
