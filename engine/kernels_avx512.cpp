// The kernel on 16 rows a vector, the steps of kernel_steps.h. The float steps
// up to q run on 16 lanes (q is subnormal only next to a pair's value, never in
// the band where e is); everything after runs on 8 doubles a vector, each float
// step's rounding taken by a conversion to float and back, so no float multiply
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
// Inside the region, so that its steps are built for AVX-512; the headers
// it takes are included above, so that their plain functions are not.
#include "kernel_steps.h"

namespace engine {

namespace {

namespace er = exp_replica;
namespace ks = kernel_steps;

// The layer of kernel_steps.h: 16 float lanes, 2 x 8 doubles.
struct Avx512Ops {
  using F = __m512;
  using D = __m512d;
  using Half = __m256;
  using Bits = __m512i;
  static constexpr size_t kRows = 16;

  static F load(const float* p) { return _mm512_loadu_ps(p); }
  static void store(float* p, F v) { _mm512_storeu_ps(p, v); }
  static F zero() { return _mm512_setzero_ps(); }
  static F broadcast(float v) { return _mm512_set1_ps(v); }
  static D broadcast(double v) { return _mm512_set1_pd(v); }

  static F add(F a, F b) { return _mm512_add_ps(a, b); }
  static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
  static F div(F a, F b) { return _mm512_div_ps(a, b); }
  static F negate(F a) { return _mm512_xor_ps(a, _mm512_set1_ps(-0.0f)); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D div(D a, D b) { return _mm512_div_pd(a, b); }
  static D fmadd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D fmsub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }

  static D low(F a) { return _mm512_cvtps_pd(_mm512_castps512_ps256(a)); }
  static D high(F a) { return _mm512_cvtps_pd(_mm512_extractf32x8_ps(a, 1)); }
  static Half narrow(D a) { return _mm512_cvtpd_ps(a); }
  static D widen(Half a) { return _mm512_cvtps_pd(a); }
  static F join(Half low, Half high) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
  }

  // Masks are a bit a lane.
  static __mmask16 is_nan(F a) {
    return _mm512_cmp_ps_mask(a, a, _CMP_UNORD_Q);
  }
  static __mmask8 is_nan(D a) { return _mm512_cmp_pd_mask(a, a, _CMP_UNORD_Q); }
  static __mmask16 greater(F a, F b) {
    return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ);
  }
  static __mmask8 greater(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
  }
  static __mmask8 less(D a, D b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
  }
  static F select(__mmask16 mask, F if_true, F if_false) {
    return _mm512_mask_mov_ps(if_false, mask, if_true);
  }
  static D select(__mmask8 mask, D if_true, D if_false) {
    return _mm512_mask_mov_pd(if_false, mask, if_true);
  }
  static D zero_where(__mmask8 mask, D a) {
    return _mm512_maskz_mov_pd(static_cast<__mmask8>(~mask), a);
  }
  static bool all(__mmask16 mask) { return mask == 0xFFFF; }

  static Bits bits(D a) { return _mm512_castpd_si512(a); }
  static D from_bits(Bits a) { return _mm512_castsi512_pd(a); }
  static Bits add_bits(Bits a, Bits b) { return _mm512_add_epi64(a, b); }
  template <int n>
  static Bits shift_left(Bits a) {
    return _mm512_slli_epi64(a, n);
  }
};

// The replica's table of 2^(i/32) as four vectors of 8 doubles.
struct ExpTable {
  __m512d t0, t1, t2, t3;
  ExpTable()
      : t0(_mm512_loadu_pd(reinterpret_cast<const double*>(er::kTable))),
        t1(_mm512_loadu_pd(reinterpret_cast<const double*>(er::kTable + 8))),
        t2(_mm512_loadu_pd(reinterpret_cast<const double*>(er::kTable + 16))),
        t3(_mm512_loadu_pd(reinterpret_cast<const double*>(er::kTable + 24))) {}

  // table[i % 32] for the low bits of each lane: two two-source permutes
  // (each takes the low four bits) and a blend on bit 4.
  __m512i lookup(__m512i i) const {
    __m512d low = _mm512_permutex2var_pd(t0, i, t1);
    __m512d high = _mm512_permutex2var_pd(t2, i, t3);
    __mmask8 upper = _mm512_test_epi64_mask(i, _mm512_set1_epi64(16));
    return _mm512_castpd_si512(_mm512_mask_blend_pd(upper, low, high));
  }
};

// The least of 32 sums that are not NaN (a NaN sum stays NaN whatever is
// added), for the test of negligible terms.
inline float least_sum(__m512 s0, __m512 s1) {
  const __m512 inf = _mm512_set1_ps(INFINITY);
  s0 = _mm512_mask_mov_ps(s0, _mm512_cmp_ps_mask(s0, s0, _CMP_UNORD_Q), inf);
  s1 = _mm512_mask_mov_ps(s1, _mm512_cmp_ps_mask(s1, s1, _CMP_UNORD_Q), inf);
  return _mm512_reduce_min_ps(_mm512_min_ps(s0, s1));
}

}  // namespace

template <bool Fused>
void row_sums_avx512(const float* x, float* sums, size_t rows,
                     const PairView& p) {
  ks::row_sums<Avx512Ops, ExpTable, Fused, false>(x, sums, rows, p);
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
    for (size_t from = 0; from < p.n; from += kPairsPerLook) {
      // Step 1.
      uint32_t picked[kPairsPerLook];
      size_t count =
          pick_pairs(p, from, std::min(p.n, from + kPairsPerLook), x_low,
                     x_high, skip_level(least_sum(s[0], s[1])), picked);
      // Step 2.
      for (size_t c = 0; c < count; ++c) {
        uint32_t k = picked[c];
        auto add_pair = [&](auto divide) {
          auto v = ks::PairVectors<Avx512Ops>::of<divide>(p, k);
          using ks::terms;
          s[0] = _mm512_add_ps(
              s[0], terms<Avx512Ops, Fused, true, divide, false>(x0, v, table));
          s[1] = _mm512_add_ps(
              s[1], terms<Avx512Ops, Fused, true, divide, false>(x1, v, table));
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
  __m512d e = fused ? ks::exp_of<Avx512Ops, true, false>(a, table)
                    : ks::exp_of<Avx512Ops, false, false>(a, table);
  _mm256_storeu_ps(out, _mm512_cvtpd_ps(e));
}

}  // namespace engine

#pragma GCC diagnostic pop
#pragma GCC pop_options
