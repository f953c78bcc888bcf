// The sums of the kernel over a sample, for many grid rows at once. Each
// row's sum runs over the pairs in file order with the rounding of every
// kernel step, whichever path computes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// The pairs, 0-based, with sigma * sigma computed once per pair.
struct PairArrays {
  const float* mu;
  const float* sigma;
  const float* s2;
  size_t n;
};

// sums[i] += the kernel at x[i] of each pair in turn, for i < rows: the
// running sums of a row go on from earlier pairs to these.
using RowSumsFn = void (*)(const float* x, float* sums, size_t rows,
                           const PairArrays& pairs);

void row_sums_scalar(const float* x, float* sums, size_t rows,
                     const PairArrays& pairs);
// Vector paths, 8 rows a vector; callable only where AVX2 and FMA exist.
// rows must be a multiple of 8. Fused picks the build of the exponential
// with fused multiply-adds. Both builds exist for both kernels.
template <bool Fused>
void row_sums_avx2(const float* x, float* sums, size_t rows, const PairArrays& pairs);
inline constexpr size_t vector_rows = 8;
// The same for pairs that have a window (pair_windows.h), on finite rows;
// rows must be a multiple of 32.
template <bool Fused>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows,
                            const PairArrays& pairs);
// The vector replica of the exponential on 8 inputs (AVX2 and FMA only).
void exp8_replica(const float* in, float* out, bool fused);

enum class KernelPath { Scalar, VectorFused, VectorPlain };

// The path this machine uses: a vector path only when the processor has
// AVX2 and FMA and the matching replica agrees with the platform's expf.
KernelPath chosen_kernel_path();
// The path's functions: for any pair, and for windowed pairs on finite rows.
struct RowSumsFns {
  RowSumsFn any_pair;
  RowSumsFn windowed;
};
RowSumsFns row_sums_functions(KernelPath path);

// The running sums of every row of a grid (sums holds x.size() sums, or
// nothing for zeros) taken on over more pairs, split over the threads the
// process may run on but spare_cpus. Each pair is left out of the rows where
// its kernel is certainly an exact zero.
void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairArrays& pairs, KernelPath path, unsigned spare_cpus = 0);
// The same sums with every pair computed at every row.
void compute_row_sums_full(const std::vector<float>& x, std::vector<float>& sums,
                           const PairArrays& pairs, KernelPath path,
                           unsigned spare_cpus = 0);

}  // namespace app
