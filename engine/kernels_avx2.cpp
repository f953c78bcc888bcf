// The kernel on 8 rows a vector, the steps of kernel_steps.h at half the
// width of AVX-512's: d = x - mu and d * d on 8 float lanes, everything
// after on 4 doubles a vector, each float step's rounding taken by a
// conversion to float and back, the divisions by a pair's constants through
// exact reciprocals (reciprocal_division.h) or by float divisions, and the
// table of the exponential read by a gather or by permutes: the plan takes
// the fastest on the processor (kernels_avx2.h).
#include "kernels_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "exp_replica.h"
#include "kernel.h"
#include "negligible_terms.h"
#include "pair_windows.h"
#include "pass_picks.h"

#pragma GCC push_options
#pragma GCC target("avx2,fma")
// Inside the region, so that its steps are built for AVX2; the headers it
// takes are included above, so that their plain functions are not.
#include "kernel_steps.h"

namespace engine {

namespace {

namespace er = exp_replica;
namespace ks = kernel_steps;

// The layer of kernel_steps.h: 8 float lanes, 2 x 4 doubles.
struct Avx2Ops {
  using F = __m256;
  using D = __m256d;
  using Half = __m128;
  using Bits = __m256i;
  static constexpr size_t kRows = 8;

  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F zero() { return _mm256_setzero_ps(); }
  static F broadcast(float v) { return _mm256_set1_ps(v); }
  static D broadcast(double v) { return _mm256_set1_pd(v); }

  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  static F negate(F a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D div(D a, D b) { return _mm256_div_pd(a, b); }
  static D fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D fmsub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }

  static D low(F a) { return _mm256_cvtps_pd(_mm256_castps256_ps128(a)); }
  static D high(F a) { return _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)); }
  static Half narrow(D a) { return _mm256_cvtpd_ps(a); }
  static D widen(Half a) { return _mm256_cvtps_pd(a); }
  static F join(Half low, Half high) { return _mm256_set_m128(high, low); }

  // Masks are kVectors of all-ones or all-zeros lanes.
  static F is_nan(F a) { return _mm256_cmp_ps(a, a, _CMP_UNORD_Q); }
  static D is_nan(D a) { return _mm256_cmp_pd(a, a, _CMP_UNORD_Q); }
  static F greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static D greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static D less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static F select(F mask, F if_true, F if_false) {
    return _mm256_blendv_ps(if_false, if_true, mask);
  }
  static D select(D mask, D if_true, D if_false) {
    return _mm256_blendv_pd(if_false, if_true, mask);
  }
  static D zero_where(D mask, D a) { return _mm256_andnot_pd(mask, a); }
  static bool all(F mask) { return _mm256_movemask_ps(mask) == 0xFF; }

  static Bits bits(D a) { return _mm256_castpd_si256(a); }
  static D from_bits(Bits a) { return _mm256_castsi256_pd(a); }
  static Bits add_bits(Bits a, Bits b) { return _mm256_add_epi64(a, b); }
  template <int n>
  static Bits shift_left(Bits a) {
    return _mm256_slli_epi64(a, n);
  }
};

// table[i % 32] for the low bits of each lane.
template <Avx2Lookup Lookup>
struct ExpTable;

template <>
struct ExpTable<Avx2Lookup::Gather> {
  __m256i lookup(__m256i i) const {
    __m256i index = _mm256_and_si256(i, _mm256_set1_epi64x(31));
    return _mm256_i64gather_epi64(
        reinterpret_cast<const long long*>(er::kTable), index, 8);
  }
};

// Eight registers of four entries: a permute of 32-bit halves picks the
// entry within each register, three rounds of blends on bits 2, 3 and 4
// pick the register.
template <>
struct ExpTable<Avx2Lookup::Permute> {
  __m256i t[8];
  ExpTable() {
    for (int r = 0; r < 8; ++r) {
      t[r] = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(er::kTable + 4 * r));
    }
  }
  static __m256i blend_on(__m256i a, __m256i b, __m256i i, int bit) {
    __m256d select = _mm256_castsi256_pd(_mm256_slli_epi64(i, 63 - bit));
    return _mm256_castpd_si256(_mm256_blendv_pd(
        _mm256_castsi256_pd(a), _mm256_castsi256_pd(b), select));
  }
  __m256i lookup(__m256i i) const {
    __m256i low =
        _mm256_slli_epi64(_mm256_and_si256(i, _mm256_set1_epi64x(3)), 1);
    __m256i halves = _mm256_or_si256(
        low,
        _mm256_slli_epi64(_mm256_add_epi64(low, _mm256_set1_epi64x(1)), 32));
    __m256i p[8];
    for (int r = 0; r < 8; ++r)
      p[r] = _mm256_permutevar8x32_epi32(t[r], halves);
    __m256i q0 = blend_on(p[0], p[1], i, 2);
    __m256i q1 = blend_on(p[2], p[3], i, 2);
    __m256i q2 = blend_on(p[4], p[5], i, 2);
    __m256i q3 = blend_on(p[6], p[7], i, 2);
    return blend_on(blend_on(q0, q1, i, 3), blend_on(q2, q3, i, 3), i, 4);
  }
};

// The least of 32 sums that are not NaN, for the test of negligible terms.
inline float least_sum(const __m256* s) {
  const __m256 inf = _mm256_set1_ps(INFINITY);
  __m256 least = inf;
  for (int v = 0; v < 4; ++v) {
    least = _mm256_min_ps(
        least,
        _mm256_blendv_ps(s[v], inf, _mm256_cmp_ps(s[v], s[v], _CMP_UNORD_Q)));
  }
  __m128 m = _mm_min_ps(_mm256_castps256_ps128(least),
                        _mm256_extractf128_ps(least, 1));
  m = _mm_min_ps(m, _mm_movehl_ps(m, m));
  m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
  return _mm_cvtss_f32(m);
}

}  // namespace

template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
void row_sums_avx2(const float* x, float* sums, size_t rows,
                   const PairView& p) {
  ks::row_sums<Avx2Ops, ExpTable<Lookup>, Fused,
               Division == Avx2Division::Float>(x, sums, rows, p);
}

namespace {

// The windowed kernel's three stages for 32 rows, four kVectors: the
// exponents -q of one pair, their exponentials (e as floats), and the terms
// from e on. Software-pipelined over the pairs a pass computes, so that the
// stages of three pairs, which do not wait on each other, stand side by side
// for the processor to overlap: each pair's own chain of steps is far longer
// than the processor looks ahead.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
class WindowedPass {
 public:
  static constexpr int kVectors = 4;

  WindowedPass(const float* x, const ExpTable<Lookup>& table) : table_(table) {
    for (int v = 0; v < kVectors; ++v) {
      xs_[v] = _mm256_loadu_ps(x + 8 * v);
      a_[v] = _mm256_setzero_ps();
      e_[v] = _mm256_setzero_ps();
    }
  }

  // s[v] += the terms of pairs k[0 .. count) in turn, all of one kind of
  // division.
  template <bool Divide>
  void add(const PairView& p, const uint32_t* k, size_t count, __m256* s) {
    // Stage 3 reads e before stage 2 overwrites it, stage 2 reads a before
    // stage 1 does.
    for (size_t i = 0; i < count + 2; ++i) {
      __m256 terms[kVectors];
      if (i >= 2) finish<Divide>(p, k[i - 2], terms);
      if (i >= 1 && i <= count) exponentials();
      if (i < count) exponents(p, k[i]);
      if (i >= 2) {
        for (int v = 0; v < kVectors; ++v) s[v] = _mm256_add_ps(s[v], terms[v]);
      }
    }
  }

 private:
  void exponents(const PairView& p, uint32_t k) {
    __m256 mu = _mm256_set1_ps(p.mu[k]);
    __m256 s2 = _mm256_set1_ps(p.s2[k]);
    for (int v = 0; v < kVectors; ++v) {
      a_[v] = Avx2Ops::negate(ks::q_of<Avx2Ops>(xs_[v], mu, s2));
    }
  }

  // a is never NaN and never above 0 here, so only the zero below the
  // bound is taken, on all 8 lanes at once.
  void exponentials() {
    for (int v = 0; v < kVectors; ++v) {
      __m256d low = ks::exp_core<Avx2Ops, Fused>(Avx2Ops::low(a_[v]), table_);
      __m256d high = ks::exp_core<Avx2Ops, Fused>(Avx2Ops::high(a_[v]), table_);
      __m256 e = Avx2Ops::join(Avx2Ops::narrow(low), Avx2Ops::narrow(high));
      __m256 under =
          _mm256_cmp_ps(a_[v], _mm256_set1_ps(er::kUnderflowBelow), _CMP_LT_OQ);
      e_[v] = _mm256_andnot_ps(under, e);
    }
  }

  template <bool Divide>
  void finish(const PairView& p, uint32_t k, __m256* terms) const {
    if constexpr (Division == Avx2Division::Float) {
      __m256 sigma = _mm256_set1_ps(p.sigma[k]);
      for (int v = 0; v < kVectors; ++v) {
        terms[v] = ks::float_finish<Avx2Ops>(e_[v], sigma);
      }
    } else {
      auto pv = ks::PairVectors<Avx2Ops>::of<Divide>(p, k);
      for (int v = 0; v < kVectors; ++v) {
        using ks::reciprocal_finish;
        terms[v] = Avx2Ops::join(
            reciprocal_finish<Avx2Ops, false, Divide>(Avx2Ops::low(e_[v]), pv),
            reciprocal_finish<Avx2Ops, false, Divide>(Avx2Ops::high(e_[v]),
                                                      pv));
      }
    }
  }

  const ExpTable<Lookup>& table_;
  __m256 xs_[kVectors];
  __m256 a_[kVectors];
  __m256 e_[kVectors];
};

}  // namespace

// Windowed pairs on a finite grid: every kernel value is finite, so a plain
// addition keeps a NaN sum as it is. Four kVectors of rows share each pass.
// Step 1 picks, a look at the sums at a time, the pairs whose terms are
// neither exact zeros on the pass nor negligible against every sum of it
// (negligible_terms.h); step 2 adds the picked ones, in file order.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows,
                            const PairView& p) {
  using Pass = WindowedPass<Fused, Lookup, Division>;
  constexpr int kVectors = Pass::kVectors;
  const ExpTable<Lookup> table;
  for (size_t i = 0; i < rows; i += 8 * kVectors) {
    Pass pass(x + i, table);
    __m256 s[kVectors];
    for (int v = 0; v < kVectors; ++v) s[v] = _mm256_loadu_ps(sums + i + 8 * v);
    float x_low = INFINITY;
    float x_high = -INFINITY;
    for (size_t r = i; r < i + 8 * kVectors; ++r) {
      x_low = std::min(x_low, x[r]);
      x_high = std::max(x_high, x[r]);
    }
    for (size_t from = 0; from < p.n; from += kPairsPerLook) {
      // Step 1.
      double level = skip_level(least_sum(s));
      uint32_t picked[kPairsPerLook];
      size_t count = pick_pairs(p, from, std::min(p.n, from + kPairsPerLook),
                                x_low, x_high, level, picked);
      // Step 2: runs of one kind of division; with float divisions every
      // pair is of one kind.
      if constexpr (Division == Avx2Division::Float) {
        pass.template add<false>(p, picked, count, s);
      } else {
        for (size_t run = 0; run < count;) {
          bool divide = p.divide[picked[run]] != 0;
          size_t end = run + 1;
          while (end < count && (p.divide[picked[end]] != 0) == divide) ++end;
          if (divide) {
            pass.template add<true>(p, picked + run, end - run, s);
          } else {
            pass.template add<false>(p, picked + run, end - run, s);
          }
          run = end;
        }
      }
    }
    for (int v = 0; v < kVectors; ++v) _mm256_storeu_ps(sums + i + 8 * v, s[v]);
  }
}

#define PDPROFILE_AVX2_KERNELS(fused, lookup, division)          \
  template void row_sums_avx2<fused, lookup, division>(          \
      const float*, float*, size_t, const PairView&);            \
  template void windowed_row_sums_avx2<fused, lookup, division>( \
      const float*, float*, size_t, const PairView&);
#define PDPROFILE_AVX2_LOOKUPS(fused, division)               \
  PDPROFILE_AVX2_KERNELS(fused, Avx2Lookup::Gather, division) \
  PDPROFILE_AVX2_KERNELS(fused, Avx2Lookup::Permute, division)
PDPROFILE_AVX2_LOOKUPS(true, Avx2Division::Float)
PDPROFILE_AVX2_LOOKUPS(false, Avx2Division::Float)
PDPROFILE_AVX2_LOOKUPS(true, Avx2Division::Reciprocal)
PDPROFILE_AVX2_LOOKUPS(false, Avx2Division::Reciprocal)
#undef PDPROFILE_AVX2_LOOKUPS
#undef PDPROFILE_AVX2_KERNELS

// The replica on 8 inputs, for the start-up check and the tests.
void exp8_replica(const float* in, float* out, bool fused) {
  const ExpTable<Avx2Lookup::Gather> table;
  __m256d low = _mm256_cvtps_pd(_mm_loadu_ps(in));
  __m256d high = _mm256_cvtps_pd(_mm_loadu_ps(in + 4));
  if (fused) {
    low = ks::exp_of<Avx2Ops, true, false>(low, table);
    high = ks::exp_of<Avx2Ops, true, false>(high, table);
  } else {
    low = ks::exp_of<Avx2Ops, false, false>(low, table);
    high = ks::exp_of<Avx2Ops, false, false>(high, table);
  }
  // The rounding to float, as the platform's function returns it.
  _mm256_storeu_ps(
      out, _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low)));
}

}  // namespace engine

#pragma GCC pop_options
