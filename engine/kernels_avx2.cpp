// The kernel on 8 rows a vector. Every operation is the single-precision
// operation of the scalar kernel; only the exponential is a replica, in
// double precision, of the platform's own steps.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "exp_replica.h"
#include "kernel.h"
#include "kernels_avx2.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace engine {

namespace {

namespace er = exp_replica;

template <bool Fused>
inline __m256d mul_add(__m256d a, __m256d b, __m256d c) {
  if constexpr (Fused) {
    return _mm256_fmadd_pd(a, b, c);
  } else {
    return _mm256_add_pd(_mm256_mul_pd(a, b), c);
  }
}

template <bool Fused>
inline __m256d exp_core(__m256d xd) {
  const __m256d inv_ln2_n = _mm256_set1_pd(er::inv_ln2_n);
  const __m256d shift = _mm256_set1_pd(er::shift);
  __m256d kd = mul_add<Fused>(inv_ln2_n, xd, shift);
  __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  __m256d r;
  if constexpr (Fused) {
    r = _mm256_fmsub_pd(inv_ln2_n, xd, kd);
  } else {
    r = _mm256_sub_pd(_mm256_mul_pd(inv_ln2_n, xd), kd);
  }
  __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  __m256i t = _mm256_i64gather_epi64(
      reinterpret_cast<const long long*>(er::table), index, 8);
  t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
  __m256d s = _mm256_castsi256_pd(t);
  __m256d z = mul_add<Fused>(_mm256_set1_pd(er::c0), r, _mm256_set1_pd(er::c1));
  __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = mul_add<Fused>(_mm256_set1_pd(er::c2), r, _mm256_set1_pd(1.0));
  y = mul_add<Fused>(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// Without AnyInput the inputs are at most 0 and never NaN, as the exponents
// of a windowed pair on a finite grid are.
template <bool Fused, bool AnyInput = true>
inline __m256 exp8(__m256 x) {
  __m256d low = exp_core<Fused>(_mm256_cvtps_pd(_mm256_castps256_ps128(x)));
  __m256d high = exp_core<Fused>(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
  __m256 y = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
  // Special inputs, as the scalar function takes them before its steps.
  if constexpr (AnyInput) {
    __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
    __m256 over = _mm256_cmp_ps(x, _mm256_set1_ps(er::overflow_above), _CMP_GT_OQ);
    y = _mm256_blendv_ps(y, _mm256_add_ps(x, x), nan);
    y = _mm256_blendv_ps(y, _mm256_set1_ps(INFINITY), over);
  }
  __m256 under = _mm256_cmp_ps(x, _mm256_set1_ps(er::underflow_below), _CMP_LT_OQ);
  return _mm256_andnot_ps(under, y);
}

// The kernel up to the exponent a = -q.
inline __m256 exponent8(__m256 x, __m256 mu, __m256 s2) {
  __m256 d = _mm256_sub_ps(x, mu);
  __m256 d2 = _mm256_mul_ps(d, d);
  __m256 h = _mm256_mul_ps(d2, _mm256_set1_ps(0.5f));
  __m256 q = _mm256_div_ps(h, s2);
  return _mm256_xor_ps(q, _mm256_set1_ps(-0.0f));
}

// The kernel from the exponential on.
inline __m256 finish8(__m256 e, __m256 sigma) {
  __m256 r = _mm256_div_ps(e, sigma);
  return _mm256_div_ps(r, _mm256_set1_ps(sqrt_two_pi));
}

// True when the exponential of every lane is +0 by its first special case,
// so its steps need not run: the result is the same bits.
inline bool all_underflow(__m256 a) {
  __m256 under = _mm256_cmp_ps(a, _mm256_set1_ps(er::underflow_below), _CMP_LT_OQ);
  return _mm256_movemask_ps(under) == 0xFF;
}

template <bool Fused>
inline __m256 gdist8(__m256 x, __m256 mu, __m256 sigma, __m256 s2) {
  __m256 a = exponent8(x, mu, s2);
  __m256 e = all_underflow(a) ? _mm256_setzero_ps() : exp8<Fused>(a);
  return finish8(e, sigma);
}

// sum + k, the sum kept where it is already NaN: the hardware's choice
// between two NaN operands must not depend on the operand order the compiler
// picks.
inline __m256 add_left8(__m256 sum, __m256 k) {
  __m256 sum_nan = _mm256_cmp_ps(sum, sum, _CMP_UNORD_Q);
  return _mm256_blendv_ps(_mm256_add_ps(sum, k), sum, sum_nan);
}

// Four vectors of rows share each pass over the pairs.
constexpr size_t vectors_per_pass = 4;

}  // namespace

template <bool Fused>
void row_sums_avx2(const float* x, float* sums, size_t rows, const PairView& p) {
  size_t i = 0;
  for (; i + vectors_per_pass * 8 <= rows; i += vectors_per_pass * 8) {
    __m256 x0 = _mm256_loadu_ps(x + i);
    __m256 x1 = _mm256_loadu_ps(x + i + 8);
    __m256 x2 = _mm256_loadu_ps(x + i + 16);
    __m256 x3 = _mm256_loadu_ps(x + i + 24);
    __m256 s0 = _mm256_loadu_ps(sums + i);
    __m256 s1 = _mm256_loadu_ps(sums + i + 8);
    __m256 s2 = _mm256_loadu_ps(sums + i + 16);
    __m256 s3 = _mm256_loadu_ps(sums + i + 24);
    for (size_t j = 0; j < p.n; ++j) {
      __m256 mu = _mm256_set1_ps(p.mu[j]);
      __m256 sigma = _mm256_set1_ps(p.sigma[j]);
      __m256 sq = _mm256_set1_ps(p.s2[j]);
      __m256 a0 = exponent8(x0, mu, sq);
      __m256 a1 = exponent8(x1, mu, sq);
      __m256 a2 = exponent8(x2, mu, sq);
      __m256 a3 = exponent8(x3, mu, sq);
      __m256 e0 = _mm256_setzero_ps();
      __m256 e1 = e0;
      __m256 e2 = e0;
      __m256 e3 = e0;
      // Far pairs: all 32 exponentials are +0 at once.
      __m256 top = _mm256_max_ps(_mm256_max_ps(a0, a1), _mm256_max_ps(a2, a3));
      __m256 nan = _mm256_or_ps(
          _mm256_or_ps(_mm256_cmp_ps(a0, a0, _CMP_UNORD_Q), _mm256_cmp_ps(a1, a1, _CMP_UNORD_Q)),
          _mm256_or_ps(_mm256_cmp_ps(a2, a2, _CMP_UNORD_Q), _mm256_cmp_ps(a3, a3, _CMP_UNORD_Q)));
      if (!all_underflow(top) || _mm256_movemask_ps(nan) != 0) {
        e0 = exp8<Fused>(a0);
        e1 = exp8<Fused>(a1);
        e2 = exp8<Fused>(a2);
        e3 = exp8<Fused>(a3);
      }
      s0 = add_left8(s0, finish8(e0, sigma));
      s1 = add_left8(s1, finish8(e1, sigma));
      s2 = add_left8(s2, finish8(e2, sigma));
      s3 = add_left8(s3, finish8(e3, sigma));
    }
    _mm256_storeu_ps(sums + i, s0);
    _mm256_storeu_ps(sums + i + 8, s1);
    _mm256_storeu_ps(sums + i + 16, s2);
    _mm256_storeu_ps(sums + i + 24, s3);
  }
  for (; i < rows; i += 8) {
    __m256 x0 = _mm256_loadu_ps(x + i);
    __m256 s0 = _mm256_loadu_ps(sums + i);
    for (size_t j = 0; j < p.n; ++j) {
      s0 = add_left8(s0, gdist8<Fused>(x0, _mm256_set1_ps(p.mu[j]),
                                       _mm256_set1_ps(p.sigma[j]),
                                       _mm256_set1_ps(p.s2[j])));
    }
    _mm256_storeu_ps(sums + i, s0);
  }
}

// Windowed pairs on a finite grid: every kernel value is finite, so a plain
// addition keeps a NaN sum as it is, and the exponential needs no test but
// the one for +0. Three pairs are in flight at once: the exponent of pair
// j + 2, the exponential of pair j + 1 and the end of the kernel of pair j
// do not wait on each other, and the processor overlaps them.
template <bool Fused>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows, const PairView& p) {
  if (p.n == 0) return;
  size_t last = p.n - 1;
  for (size_t i = 0; i < rows; i += vectors_per_pass * 8) {
    __m256 xs[vectors_per_pass];
    __m256 sum[vectors_per_pass];
    for (size_t v = 0; v < vectors_per_pass; ++v) {
      xs[v] = _mm256_loadu_ps(x + i + 8 * v);
      sum[v] = _mm256_loadu_ps(sums + i + 8 * v);
    }
    __m256 a[vectors_per_pass];
    __m256 e[vectors_per_pass];
    auto exponents_of = [&](size_t j) {
      __m256 mu = _mm256_set1_ps(p.mu[j]);
      __m256 sq = _mm256_set1_ps(p.s2[j]);
      for (size_t v = 0; v < vectors_per_pass; ++v) a[v] = exponent8(xs[v], mu, sq);
    };
    exponents_of(0);
    for (size_t v = 0; v < vectors_per_pass; ++v) e[v] = exp8<Fused, false>(a[v]);
    exponents_of(std::min<size_t>(1, last));
    for (size_t j = 0; j < p.n; ++j) {
      __m256 sigma = _mm256_set1_ps(p.sigma[j]);
      __m256 k[vectors_per_pass];
      for (size_t v = 0; v < vectors_per_pass; ++v) k[v] = finish8(e[v], sigma);
      for (size_t v = 0; v < vectors_per_pass; ++v) e[v] = exp8<Fused, false>(a[v]);
      exponents_of(std::min(j + 2, last));
      for (size_t v = 0; v < vectors_per_pass; ++v) sum[v] = _mm256_add_ps(sum[v], k[v]);
    }
    for (size_t v = 0; v < vectors_per_pass; ++v) _mm256_storeu_ps(sums + i + 8 * v, sum[v]);
  }
}

template void row_sums_avx2<true>(const float*, float*, size_t, const PairView&);
template void row_sums_avx2<false>(const float*, float*, size_t, const PairView&);
template void windowed_row_sums_avx2<true>(const float*, float*, size_t, const PairView&);
template void windowed_row_sums_avx2<false>(const float*, float*, size_t, const PairView&);

// The replica on 8 inputs, for the start-up check and the tests.
void exp8_replica(const float* in, float* out, bool fused) {
  __m256 x = _mm256_loadu_ps(in);
  _mm256_storeu_ps(out, fused ? exp8<true>(x) : exp8<false>(x));
}

}  // namespace engine

#pragma GCC pop_options
