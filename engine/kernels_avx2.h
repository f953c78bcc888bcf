// The kernel on 8 rows a vector, for processors with AVX2 and FMA; callable
// only there. Fused picks the build of the exponential with fused
// multiply-adds; both builds exist for both kernels, lookups and divisions.
#pragma once

#include <cstddef>

#include "pair_columns.h"

namespace engine {

inline constexpr size_t kVectorRows = 8;

// How the exponential's 32-entry table is read: one gather a vector, or
// eight permutes and seven blends. Which is faster depends on the processor
// (a gather takes 30 to 45 cycles where a mitigation slows it, a few
// elsewhere); the plan times both at start-up.
enum class Avx2Lookup { Gather, Permute };

// How e / sigma and the last division are taken: float divisions, which
// are slow where e, r or the term is subnormal on many processors, or
// products with exact double reciprocals, which cost the same everywhere
// but take more conversions.
enum class Avx2Division { Float, Reciprocal };

// rows a multiple of 8.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
void row_sums_avx2(const float* x, float* sums, size_t rows,
                   const PairView& pairs);

// For pairs that have a window, on finite rows; rows a multiple of 32.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows,
                            const PairView& pairs);

// The vector replica of the exponential on 8 inputs.
void exp8_replica(const float* in, float* out, bool fused);

}  // namespace engine
