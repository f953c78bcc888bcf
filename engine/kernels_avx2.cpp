// The kernel on 8 rows a vector, the steps of kernels_avx512.cpp on half
// the width: d = x - mu and d * d on 8 float lanes, everything after on 4
// doubles a vector, each float step's rounding taken by a conversion to
// float and back, the divisions by a pair's constants through exact
// reciprocals (reciprocal_division.h) or by float divisions, and the table
// of the exponential read by a gather or by permutes: the plan takes the
// fastest on the processor (kernels_avx2.h).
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

namespace engine {

namespace {

namespace er = exp_replica;

// table[i % 32] for the low bits of each lane.
template <Avx2Lookup Lookup>
struct ExpTable;

template <>
struct ExpTable<Avx2Lookup::Gather> {
  __m256i lookup(__m256i i) const {
    __m256i index = _mm256_and_si256(i, _mm256_set1_epi64x(31));
    return _mm256_i64gather_epi64(reinterpret_cast<const long long*>(er::table),
                                  index, 8);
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
          reinterpret_cast<const __m256i*>(er::table + 4 * r));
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

template <bool Fused>
inline __m256d mul_add(__m256d a, __m256d b, __m256d c) {
  if constexpr (Fused) {
    return _mm256_fmadd_pd(a, b, c);
  } else {
    return _mm256_add_pd(_mm256_mul_pd(a, b), c);
  }
}

// The replica's steps from xd on, as exp_replica.h does them one by one.
template <bool Fused, Avx2Lookup Lookup>
inline __m256d exp_core(__m256d xd, const ExpTable<Lookup>& table) {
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
  __m256i t = _mm256_add_epi64(table.lookup(ki), _mm256_slli_epi64(ki, 47));
  __m256d s = _mm256_castsi256_pd(t);
  __m256d z = mul_add<Fused>(_mm256_set1_pd(er::c0), r, _mm256_set1_pd(er::c1));
  __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = mul_add<Fused>(_mm256_set1_pd(er::c2), r, _mm256_set1_pd(1.0));
  y = mul_add<Fused>(z, r2, y);
  return _mm256_mul_pd(y, s);
}

// The rounding of one float step, on 4 doubles that hold its exact or
// double-rounded result.
inline __m256d as_float(__m256d v) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
}

inline __m256d is_nan(__m256d v) { return _mm256_cmp_pd(v, v, _CMP_UNORD_Q); }

// a / b for a pair's divisor b: a product with RN(1 / b) where that is
// exact, a double division where the pair needs it. Where a NaN dividend
// must win over a NaN divisor, it is put back: the compiler may swap the
// operands of a product.
template <bool Divide, bool NanDividend>
inline __m256d quotient(__m256d a, __m256d b_or_reciprocal) {
  if constexpr (Divide) {
    return _mm256_div_pd(a, b_or_reciprocal);
  } else if constexpr (NanDividend) {
    return _mm256_blendv_pd(_mm256_mul_pd(a, b_or_reciprocal), a, is_nan(a));
  } else {
    return _mm256_mul_pd(a, b_or_reciprocal);
  }
}

// Broadcasts of one pair's constants, the same at every row: r_by is
// sigma itself where the pair keeps the division, else RN(1 / sigma).
struct PairVectors {
  __m256 mu, s2, sigma;
  __m256d r_by;
  template <bool Divide>
  static PairVectors of(const PairView& p, size_t j) {
    double r_by = Divide ? static_cast<double>(p.sigma[j]) : p.inv_sigma[j];
    return {_mm256_set1_ps(p.mu[j]), _mm256_set1_ps(p.s2[j]),
            _mm256_set1_ps(p.sigma[j]), _mm256_set1_pd(r_by)};
  }
};

// expf(a) on 4 doubles that hold float a, before its rounding to float
// (the special results put in are floats already). Windowed: a is never NaN
// and never above 0, so only the zero below the bound is taken.
template <bool Fused, bool Windowed, Avx2Lookup Lookup>
inline __m256d exp_of(__m256d a, const ExpTable<Lookup>& table) {
  __m256d y = exp_core<Fused>(a, table);
  // The special inputs, as the scalar function takes them before its steps.
  if constexpr (!Windowed) {
    __m256d over =
        _mm256_cmp_pd(a, _mm256_set1_pd(er::overflow_above), _CMP_GT_OQ);
    y = _mm256_blendv_pd(y, _mm256_add_pd(a, a), is_nan(a));
    y = _mm256_blendv_pd(y, _mm256_set1_pd(INFINITY), over);
  }
  __m256d under =
      _mm256_cmp_pd(a, _mm256_set1_pd(er::underflow_below), _CMP_LT_OQ);
  return _mm256_andnot_pd(under, y);
}

// The term from e on 4 rows, r and the last division by products with
// exact reciprocals.
template <bool NanDividend, bool Divide>
inline __m128 reciprocal_finish4(__m256d y, const PairVectors& p) {
  __m256d r = as_float(quotient<Divide, NanDividend>(as_float(y), p.r_by));
  // sqrt_two_pi is no even integer: its reciprocal is always exact.
  return _mm256_cvtpd_ps(
      _mm256_mul_pd(r, _mm256_set1_pd(1.0 / static_cast<double>(sqrt_two_pi))));
}

// The kernel at 8 rows x of one pair. q is the float division itself: it
// is subnormal only where d * d is next to nothing against s2, never in the
// band where e is.
template <bool Fused, bool Windowed, bool Divide, Avx2Lookup Lookup,
          Avx2Division Division>
inline __m256 terms8(__m256 x, const PairVectors& p,
                     const ExpTable<Lookup>& table) {
  __m256 d = _mm256_sub_ps(x, p.mu);
  __m256 d2 = _mm256_mul_ps(d, d);
  __m256 h = _mm256_mul_ps(d2, _mm256_set1_ps(0.5f));
  __m256 q = _mm256_div_ps(h, p.s2);
  __m256 a = _mm256_xor_ps(q, _mm256_set1_ps(-0.0f));
  __m256d y_low = exp_of<Fused, Windowed>(
      _mm256_cvtps_pd(_mm256_castps256_ps128(a)), table);
  __m256d y_high = exp_of<Fused, Windowed>(
      _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)), table);
  if constexpr (Division == Avx2Division::Float) {
    __m256 e = _mm256_set_m128(_mm256_cvtpd_ps(y_high), _mm256_cvtpd_ps(y_low));
    __m256 r = _mm256_div_ps(e, p.sigma);
    return _mm256_div_ps(r, _mm256_set1_ps(sqrt_two_pi));
  } else {
    return _mm256_set_m128(reciprocal_finish4<!Windowed, Divide>(y_high, p),
                           reciprocal_finish4<!Windowed, Divide>(y_low, p));
  }
}

// sum + k, the sum kept where it is already NaN, whatever operand order the
// compiler picks for the addition.
inline __m256 add_left8(__m256 sum, __m256 k) {
  __m256 sum_nan = _mm256_cmp_ps(sum, sum, _CMP_UNORD_Q);
  return _mm256_blendv_ps(_mm256_add_ps(sum, k), sum, sum_nan);
}

// True when every lane's q is above the bound, so every exponential is +0
// by its first special case (NaN lanes fail the test).
inline bool all_beyond_bound(__m256 x, const PairView& p, size_t j) {
  __m256 d = _mm256_sub_ps(x, _mm256_set1_ps(p.mu[j]));
  __m256 h = _mm256_mul_ps(_mm256_mul_ps(d, d), _mm256_set1_ps(0.5f));
  __m256 q = _mm256_div_ps(h, _mm256_set1_ps(p.s2[j]));
  __m256 beyond =
      _mm256_cmp_ps(q, _mm256_set1_ps(-er::underflow_below), _CMP_GT_OQ);
  return _mm256_movemask_ps(beyond) == 0xFF;
}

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
  const ExpTable<Lookup> table;
  for (size_t i = 0; i < rows; i += 8) {
    __m256 xs = _mm256_loadu_ps(x + i);
    __m256 sum = _mm256_loadu_ps(sums + i);
    for (size_t j = 0; j < p.n; ++j) {
      size_t k = p.at(j);
      __m256 term;
      if (Division == Avx2Division::Reciprocal && p.divide[k]) {
        term = terms8<Fused, false, true, Lookup, Division>(
            xs, PairVectors::of<true>(p, k), table);
      } else if (all_beyond_bound(xs, p, k)) {
        // Far pairs: e = +0 at every lane, the term a zero of sigma's sign.
        term = _mm256_div_ps(
            _mm256_div_ps(_mm256_setzero_ps(), _mm256_set1_ps(p.sigma[k])),
            _mm256_set1_ps(sqrt_two_pi));
      } else {
        term = terms8<Fused, false, false, Lookup, Division>(
            xs, PairVectors::of<false>(p, k), table);
      }
      sum = add_left8(sum, term);
    }
    _mm256_storeu_ps(sums + i, sum);
  }
}

namespace {

// The windowed kernel's three stages for 32 rows, four vectors: the
// exponents -q of one pair, their exponentials (e as floats), and the terms
// from e on. Software-pipelined over the pairs a pass computes, so that the
// stages of three pairs, which do not wait on each other, stand side by side
// for the processor to overlap: each pair's own chain of steps is far longer
// than the processor looks ahead.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
class WindowedPass {
 public:
  static constexpr int vectors = 4;

  WindowedPass(const float* x, const ExpTable<Lookup>& table) : table_(table) {
    for (int v = 0; v < vectors; ++v) {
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
      __m256 terms[vectors];
      if (i >= 2) finish<Divide>(p, k[i - 2], terms);
      if (i >= 1 && i <= count) exponentials();
      if (i < count) exponents(p, k[i]);
      if (i >= 2) {
        for (int v = 0; v < vectors; ++v) s[v] = _mm256_add_ps(s[v], terms[v]);
      }
    }
  }

 private:
  void exponents(const PairView& p, uint32_t k) {
    __m256 mu = _mm256_set1_ps(p.mu[k]);
    __m256 s2 = _mm256_set1_ps(p.s2[k]);
    for (int v = 0; v < vectors; ++v) {
      __m256 d = _mm256_sub_ps(xs_[v], mu);
      __m256 d2 = _mm256_mul_ps(d, d);
      __m256 h = _mm256_mul_ps(d2, _mm256_set1_ps(0.5f));
      __m256 q = _mm256_div_ps(h, s2);
      a_[v] = _mm256_xor_ps(q, _mm256_set1_ps(-0.0f));
    }
  }

  // a is never NaN and never above 0 here, so only the zero below the
  // bound is taken, on all 8 lanes at once.
  void exponentials() {
    for (int v = 0; v < vectors; ++v) {
      __m256d low = exp_core<Fused>(
          _mm256_cvtps_pd(_mm256_castps256_ps128(a_[v])), table_);
      __m256d high = exp_core<Fused>(
          _mm256_cvtps_pd(_mm256_extractf128_ps(a_[v], 1)), table_);
      __m256 e = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
      __m256 under =
          _mm256_cmp_ps(a_[v], _mm256_set1_ps(er::underflow_below), _CMP_LT_OQ);
      e_[v] = _mm256_andnot_ps(under, e);
    }
  }

  template <bool Divide>
  void finish(const PairView& p, uint32_t k, __m256* terms) const {
    if constexpr (Division == Avx2Division::Float) {
      __m256 sigma = _mm256_set1_ps(p.sigma[k]);
      for (int v = 0; v < vectors; ++v) {
        __m256 r = _mm256_div_ps(e_[v], sigma);
        terms[v] = _mm256_div_ps(r, _mm256_set1_ps(sqrt_two_pi));
      }
    } else {
      PairVectors pv = PairVectors::of<Divide>(p, k);
      for (int v = 0; v < vectors; ++v) {
        __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(e_[v]));
        __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(e_[v], 1));
        terms[v] = _mm256_set_m128(reciprocal_finish4<false, Divide>(high, pv),
                                   reciprocal_finish4<false, Divide>(low, pv));
      }
    }
  }

  const ExpTable<Lookup>& table_;
  __m256 xs_[vectors];
  __m256 a_[vectors];
  __m256 e_[vectors];
};

}  // namespace

// Windowed pairs on a finite grid: every kernel value is finite, so a plain
// addition keeps a NaN sum as it is. Four vectors of rows share each pass.
// Step 1 picks, a look at the sums at a time, the pairs whose terms are
// neither exact zeros on the pass nor negligible against every sum of it
// (negligible_terms.h); step 2 adds the picked ones, in file order.
template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
void windowed_row_sums_avx2(const float* x, float* sums, size_t rows,
                            const PairView& p) {
  using Pass = WindowedPass<Fused, Lookup, Division>;
  constexpr int vectors = Pass::vectors;
  const ExpTable<Lookup> table;
  for (size_t i = 0; i < rows; i += 8 * vectors) {
    Pass pass(x + i, table);
    __m256 s[vectors];
    for (int v = 0; v < vectors; ++v) s[v] = _mm256_loadu_ps(sums + i + 8 * v);
    float x_low = INFINITY;
    float x_high = -INFINITY;
    for (size_t r = i; r < i + 8 * vectors; ++r) {
      x_low = std::min(x_low, x[r]);
      x_high = std::max(x_high, x[r]);
    }
    for (size_t from = 0; from < p.n; from += pairs_per_look) {
      // Step 1.
      double level = skip_level(least_sum(s));
      uint32_t picked[pairs_per_look];
      size_t count = pick_pairs(p, from, std::min(p.n, from + pairs_per_look),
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
    for (int v = 0; v < vectors; ++v) _mm256_storeu_ps(sums + i + 8 * v, s[v]);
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
    low = exp_of<true, false>(low, table);
    high = exp_of<true, false>(high, table);
  } else {
    low = exp_of<false, false>(low, table);
    high = exp_of<false, false>(high, table);
  }
  // The rounding to float, as the platform's function returns it.
  _mm256_storeu_ps(
      out, _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low)));
}

}  // namespace engine

#pragma GCC pop_options
