// The kernel on 16 rows a vector. The float steps up to q run on 16 lanes
// (q is subnormal only next to a pair's value, never in the band where e
// is); everything after runs on 8 doubles a vector, each float step's
// rounding taken by a conversion to float and back, so no float multiply
// or divide meets a subnormal e, r or term.
#include "kernels_avx512.h"

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "exp_replica.h"
#include "kernel.h"
#include "negligible_terms.h"
#include "pair_windows.h"
#include "pass_picks.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,fma")
// GCC 12 warns inside its own AVX-512 headers, whose intrinsics start from an
// undefined vector on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace engine {

namespace {

namespace er = exp_replica;

// The replica's table of 2^(i/32) as four vectors of 8 doubles.
struct ExpTable {
  __m512d t0, t1, t2, t3;
  ExpTable()
      : t0(_mm512_loadu_pd(reinterpret_cast<const double*>(er::table))),
        t1(_mm512_loadu_pd(reinterpret_cast<const double*>(er::table + 8))),
        t2(_mm512_loadu_pd(reinterpret_cast<const double*>(er::table + 16))),
        t3(_mm512_loadu_pd(reinterpret_cast<const double*>(er::table + 24))) {}

  // table[i % 32] for the low bits of each lane: two two-source permutes
  // (each takes the low four bits) and a blend on bit 4.
  __m512d lookup(__m512i i) const {
    __m512d low = _mm512_permutex2var_pd(t0, i, t1);
    __m512d high = _mm512_permutex2var_pd(t2, i, t3);
    __mmask8 upper = _mm512_test_epi64_mask(i, _mm512_set1_epi64(16));
    return _mm512_mask_blend_pd(upper, low, high);
  }
};

template <bool Fused>
inline __m512d mul_add(__m512d a, __m512d b, __m512d c) {
  if constexpr (Fused) {
    return _mm512_fmadd_pd(a, b, c);
  } else {
    return _mm512_add_pd(_mm512_mul_pd(a, b), c);
  }
}

// The replica's steps from xd on, as exp_replica.h does them one by one.
template <bool Fused>
inline __m512d exp_core(__m512d xd, const ExpTable& table) {
  const __m512d inv_ln2_n = _mm512_set1_pd(er::inv_ln2_n);
  const __m512d shift = _mm512_set1_pd(er::shift);
  __m512d kd = mul_add<Fused>(inv_ln2_n, xd, shift);
  __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, shift);
  __m512d r;
  if constexpr (Fused) {
    r = _mm512_fmsub_pd(inv_ln2_n, xd, kd);
  } else {
    r = _mm512_sub_pd(_mm512_mul_pd(inv_ln2_n, xd), kd);
  }
  __m512i t = _mm512_castpd_si512(table.lookup(ki));
  __m512d s =
      _mm512_castsi512_pd(_mm512_add_epi64(t, _mm512_slli_epi64(ki, 47)));
  __m512d z = mul_add<Fused>(_mm512_set1_pd(er::c0), r, _mm512_set1_pd(er::c1));
  __m512d r2 = _mm512_mul_pd(r, r);
  __m512d y = mul_add<Fused>(_mm512_set1_pd(er::c2), r, _mm512_set1_pd(1.0));
  y = mul_add<Fused>(z, r2, y);
  return _mm512_mul_pd(y, s);
}

// The rounding of one float step, on 8 doubles that hold its exact or
// double-rounded result.
inline __m512d as_float(__m512d v) {
  return _mm512_cvtps_pd(_mm512_cvtpd_ps(v));
}

// a / b for a pair's divisor b: a product with RN(1 / b) where that is
// exact, a double division where the pair needs it. Where a NaN dividend
// must win over a NaN divisor, it is put back: the compiler may swap the
// operands of a product.
template <bool Divide, bool NanDividend>
inline __m512d quotient(__m512d a, __m512d b_or_reciprocal) {
  if constexpr (Divide) {
    return _mm512_div_pd(a, b_or_reciprocal);
  } else if constexpr (NanDividend) {
    __m512d q = _mm512_mul_pd(a, b_or_reciprocal);
    return _mm512_mask_mov_pd(q, _mm512_cmp_pd_mask(a, a, _CMP_UNORD_Q), a);
  } else {
    return _mm512_mul_pd(a, b_or_reciprocal);
  }
}

// Broadcasts of one pair's constants, the same at every row: r_by is
// sigma itself where the pair keeps the division, else RN(1 / sigma).
struct PairVectors {
  __m512 mu, s2;
  __m512d r_by;
  template <bool Divide>
  static PairVectors of(const PairView& p, size_t j) {
    double r_by = Divide ? static_cast<double>(p.sigma[j]) : p.inv_sigma[j];
    return {_mm512_set1_ps(p.mu[j]), _mm512_set1_ps(p.s2[j]),
            _mm512_set1_pd(r_by)};
  }
};

// expf(a) on 8 doubles that hold float a. Windowed: a is never NaN and
// never above 0, so only the zero below the bound is taken.
template <bool Fused, bool Windowed>
inline __m512d exp_of(__m512d a, const ExpTable& table) {
  __m512d y = as_float(exp_core<Fused>(a, table));
  // The special inputs, as the scalar function takes them before its steps.
  if constexpr (!Windowed) {
    __mmask8 nan = _mm512_cmp_pd_mask(a, a, _CMP_UNORD_Q);
    __mmask8 over =
        _mm512_cmp_pd_mask(a, _mm512_set1_pd(er::overflow_above), _CMP_GT_OQ);
    y = _mm512_mask_mov_pd(y, nan, _mm512_add_pd(a, a));
    y = _mm512_mask_mov_pd(y, over, _mm512_set1_pd(INFINITY));
  }
  __mmask8 under =
      _mm512_cmp_pd_mask(a, _mm512_set1_pd(er::underflow_below), _CMP_LT_OQ);
  return _mm512_maskz_mov_pd(static_cast<__mmask8>(~under), y);
}

// The kernel from a = -q on, for 8 rows.
template <bool Fused, bool Windowed, bool Divide>
inline __m256 finish8(__m512d a, const PairVectors& p, const ExpTable& table) {
  __m512d e = exp_of<Fused, Windowed>(a, table);
  __m512d r = as_float(quotient<Divide, !Windowed>(e, p.r_by));
  // sqrt_two_pi is no even integer: its reciprocal is always exact.
  return _mm512_cvtpd_ps(
      _mm512_mul_pd(r, _mm512_set1_pd(1.0 / static_cast<double>(sqrt_two_pi))));
}

// The kernel at 16 rows x of one pair. q is the float division itself: it
// is subnormal only where d * d is next to nothing against s2, never in the
// band where e is.
template <bool Fused, bool Windowed, bool Divide>
inline __m512 terms16(__m512 x, const PairVectors& p, const ExpTable& table) {
  __m512 d = _mm512_sub_ps(x, p.mu);
  __m512 d2 = _mm512_mul_ps(d, d);
  __m512 h = _mm512_mul_ps(d2, _mm512_set1_ps(0.5f));
  __m512 q = _mm512_div_ps(h, p.s2);
  __m512 a = _mm512_xor_ps(q, _mm512_set1_ps(-0.0f));
  __m512d low = _mm512_cvtps_pd(_mm512_castps512_ps256(a));
  __m512d high = _mm512_cvtps_pd(_mm512_extractf32x8_ps(a, 1));
  __m256 k_low = finish8<Fused, Windowed, Divide>(low, p, table);
  __m256 k_high = finish8<Fused, Windowed, Divide>(high, p, table);
  return _mm512_insertf32x8(_mm512_castps256_ps512(k_low), k_high, 1);
}

// True when every lane's q is above the bound, so every exponential is +0
// by its first special case (NaN lanes fail the test).
inline bool all_beyond_bound(__m512 x, const PairView& p, size_t k) {
  __m512 d = _mm512_sub_ps(x, _mm512_set1_ps(p.mu[k]));
  __m512 h = _mm512_mul_ps(_mm512_mul_ps(d, d), _mm512_set1_ps(0.5f));
  __m512 q = _mm512_div_ps(h, _mm512_set1_ps(p.s2[k]));
  return _mm512_cmp_ps_mask(q, _mm512_set1_ps(zero_exponent_bound),
                            _CMP_GT_OQ) == 0xFFFF;
}

// sum + k, the sum kept where it is already NaN, whatever operand order the
// compiler picks for the addition.
inline __m512 add_left16(__m512 sum, __m512 k) {
  __mmask16 sum_nan = _mm512_cmp_ps_mask(sum, sum, _CMP_UNORD_Q);
  return _mm512_mask_mov_ps(_mm512_add_ps(sum, k), sum_nan, sum);
}

}  // namespace

template <bool Fused>
void row_sums_avx512(const float* x, float* sums, size_t rows,
                     const PairView& p) {
  const ExpTable table;
  for (size_t i = 0; i < rows; i += 16) {
    __m512 xs = _mm512_loadu_ps(x + i);
    __m512 sum = _mm512_loadu_ps(sums + i);
    for (size_t j = 0; j < p.n; ++j) {
      size_t k = p.at(j);
      __m512 term;
      if (p.divide[k]) {
        term =
            terms16<Fused, false, true>(xs, PairVectors::of<true>(p, k), table);
      } else if (all_beyond_bound(xs, p, k)) {
        // Far pairs: e = +0 at every lane, the term a zero of sigma's sign.
        term = _mm512_div_ps(
            _mm512_div_ps(_mm512_setzero_ps(), _mm512_set1_ps(p.sigma[k])),
            _mm512_set1_ps(sqrt_two_pi));
      } else {
        term = terms16<Fused, false, false>(xs, PairVectors::of<false>(p, k),
                                            table);
      }
      sum = add_left16(sum, term);
    }
    _mm512_storeu_ps(sums + i, sum);
  }
}

// The least of 32 sums that are not NaN (a NaN sum stays NaN whatever is
// added), for the test of negligible terms.
inline float least_sum(__m512 s0, __m512 s1) {
  const __m512 inf = _mm512_set1_ps(INFINITY);
  s0 = _mm512_mask_mov_ps(s0, _mm512_cmp_ps_mask(s0, s0, _CMP_UNORD_Q), inf);
  s1 = _mm512_mask_mov_ps(s1, _mm512_cmp_ps_mask(s1, s1, _CMP_UNORD_Q), inf);
  return _mm512_reduce_min_ps(_mm512_min_ps(s0, s1));
}

// Windowed pairs on a finite grid: every kernel value is finite, so a plain
// addition keeps a NaN sum as it is. Two vectors of rows share each pass.
// Step 1 picks the pairs of a look that the pass computes (pass_picks.h);
// step 2 adds them in file order. (Three pairs in flight, as the AVX2
// kernel has them, gain nothing here: the 16-lane steps keep the processor
// busy enough.)
template <bool Fused>
void windowed_row_sums_avx512(const float* x, float* sums, size_t rows,
                              const PairView& p) {
  const ExpTable table;
  for (size_t i = 0; i < rows; i += 32) {
    __m512 x0 = _mm512_loadu_ps(x + i);
    __m512 x1 = _mm512_loadu_ps(x + i + 16);
    __m512 s[2] = {_mm512_loadu_ps(sums + i), _mm512_loadu_ps(sums + i + 16)};
    float x_low = _mm512_reduce_min_ps(_mm512_min_ps(x0, x1));
    float x_high = _mm512_reduce_max_ps(_mm512_max_ps(x0, x1));
    for (size_t from = 0; from < p.n; from += pairs_per_look) {
      // Step 1.
      uint32_t picked[pairs_per_look];
      size_t count =
          pick_pairs(p, from, std::min(p.n, from + pairs_per_look), x_low,
                     x_high, skip_level(least_sum(s[0], s[1])), picked);
      // Step 2.
      for (size_t c = 0; c < count; ++c) {
        uint32_t k = picked[c];
        auto add_pair = [&](auto divide) {
          PairVectors v = PairVectors::of<divide>(p, k);
          s[0] =
              _mm512_add_ps(s[0], terms16<Fused, true, divide>(x0, v, table));
          s[1] =
              _mm512_add_ps(s[1], terms16<Fused, true, divide>(x1, v, table));
        };
        if (p.divide[k]) {
          add_pair(std::true_type{});
        } else {
          add_pair(std::false_type{});
        }
      }
    }
    _mm512_storeu_ps(sums + i, s[0]);
    _mm512_storeu_ps(sums + i + 16, s[1]);
  }
}

template void row_sums_avx512<true>(const float*, float*, size_t,
                                    const PairView&);
template void row_sums_avx512<false>(const float*, float*, size_t,
                                     const PairView&);
template void windowed_row_sums_avx512<true>(const float*, float*, size_t,
                                             const PairView&);
template void windowed_row_sums_avx512<false>(const float*, float*, size_t,
                                              const PairView&);

void exp8_replica_avx512(const float* in, float* out, bool fused) {
  const ExpTable table;
  __m512d a = _mm512_cvtps_pd(_mm256_loadu_ps(in));
  __m512d e =
      fused ? exp_of<true, false>(a, table) : exp_of<false, false>(a, table);
  _mm256_storeu_ps(out, _mm512_cvtpd_ps(e));
}

}  // namespace engine

#pragma GCC diagnostic pop
#pragma GCC pop_options
