// The vector kernel's steps, written once over a layer V of inline vector
// operations that each instruction set's file defines (Avx2Ops, Avx512Ops):
// a float vector F of V::kRows lanes, split into two double vectors D of half
// as many, each with its own mask type. Include this only inside a file's
// target region, so that every step is built for that instruction set; every
// template here takes V, whose type is local to its file, so no step built for
// one set can stand in for another's. The headers below hold plain inline
// functions: a file includes them before its region, so that they are not built
// for the set.
//
// What V gives, all static inline:
//   F, D, Half (the float vector of a D's lanes), Bits (a D as integers)
//   rows: the lanes of F
//   load, store, zero, broadcast(float), broadcast(double)
//   add, sub, mul, div on F and on D; fmadd, fmsub on D; negate on F
//   low, high: the halves of an F as D; narrow: D to Half; widen: Half to D;
//   join(low, high): two Half to F
//   is_nan, greater, less: masks; select(mask, if_true, if_false);
//   zero_where(mask, v); all(mask): every lane set
//   bits, from_bits, add_bits, shift_left<n> on the 64-bit lanes of D
// A Table gives lookup(Bits i): the bits of exp_replica::kTable[i % 32] in each
// lane.
#pragma once

#include <cmath>
#include <cstddef>

#include "exp_replica.h"
#include "kernel.h"
#include "pair_columns.h"
#include "pair_windows.h"

namespace engine::kernel_steps {

template <class V, bool Fused>
inline typename V::D mul_add(typename V::D a, typename V::D b,
                             typename V::D c) {
  if constexpr (Fused) {
    return V::fmadd(a, b, c);
  } else {
    return V::add(V::mul(a, b), c);
  }
}

// The replica's steps from xd on, as exp_replica.h does them one by one.
template <class V, bool Fused, class Table>
inline typename V::D exp_core(typename V::D xd, const Table& table) {
  namespace er = exp_replica;
  using D = typename V::D;
  const D kInvLn2N = V::broadcast(er::kInvLn2N);
  const D shift = V::broadcast(er::kShift);
  D kd = mul_add<V, Fused>(kInvLn2N, xd, shift);
  typename V::Bits ki = V::bits(kd);
  kd = V::sub(kd, shift);
  D r;
  if constexpr (Fused) {
    r = V::fmsub(kInvLn2N, xd, kd);
  } else {
    r = V::sub(V::mul(kInvLn2N, xd), kd);
  }
  D s = V::from_bits(
      V::add_bits(table.lookup(ki), V::template shift_left<47>(ki)));
  D z = mul_add<V, Fused>(V::broadcast(er::kC0), r, V::broadcast(er::kC1));
  D r2 = V::mul(r, r);
  D y = mul_add<V, Fused>(V::broadcast(er::kC2), r, V::broadcast(1.0));
  y = mul_add<V, Fused>(z, r2, y);
  return V::mul(y, s);
}

// The rounding of one float step, on doubles that hold its exact or
// double-rounded result.
template <class V>
inline typename V::D as_float(typename V::D v) {
  return V::widen(V::narrow(v));
}

// expf(a) on doubles that hold float a, before its rounding to float (the
// special results put in are floats already). Windowed: a is never NaN and
// never above 0, so only the zero below the bound is taken.
template <class V, bool Fused, bool Windowed, class Table>
inline typename V::D exp_of(typename V::D a, const Table& table) {
  namespace er = exp_replica;
  typename V::D y = exp_core<V, Fused>(a, table);
  // The special inputs, as the scalar function takes them before its steps.
  if constexpr (!Windowed) {
    y = V::select(V::is_nan(a), V::add(a, a), y);
    y = V::select(V::greater(a, V::broadcast(double{er::kOverflowAbove})),
                  V::broadcast(static_cast<double>(INFINITY)), y);
  }
  return V::zero_where(V::less(a, V::broadcast(double{er::kUnderflowBelow})),
                       y);
}

// a / b for a pair's divisor b: a product with RN(1 / b) where that is
// exact, a double division where the pair needs it. Where a NaN dividend
// must win over a NaN divisor, it is put back: the compiler may swap the
// operands of a product.
template <class V, bool Divide, bool NanDividend>
inline typename V::D quotient(typename V::D a, typename V::D b_or_reciprocal) {
  if constexpr (Divide) {
    return V::div(a, b_or_reciprocal);
  } else if constexpr (NanDividend) {
    return V::select(V::is_nan(a), a, V::mul(a, b_or_reciprocal));
  } else {
    return V::mul(a, b_or_reciprocal);
  }
}

// Broadcasts of one pair's constants, the same at every row: r_by is
// sigma itself where the pair keeps the division, else RN(1 / sigma).
template <class V>
struct PairVectors {
  typename V::F mu, s2, sigma;
  typename V::D r_by;
  template <bool Divide>
  static PairVectors of(const PairView& p, size_t k) {
    double r_by = Divide ? static_cast<double>(p.sigma[k]) : p.inv_sigma[k];
    return {V::broadcast(p.mu[k]), V::broadcast(p.s2[k]),
            V::broadcast(p.sigma[k]), V::broadcast(r_by)};
  }
};

// q = (x - mu)^2 / 2 / s2 as the scalar kernel rounds it. q is the float
// division itself: it is subnormal only where d * d is next to nothing
// against s2, never in the band where e is.
template <class V>
inline typename V::F q_of(typename V::F x, typename V::F mu, typename V::F s2) {
  typename V::F d = V::sub(x, mu);
  typename V::F d2 = V::mul(d, d);
  typename V::F h = V::mul(d2, V::broadcast(0.5f));
  return V::div(h, s2);
}

// The terms from e on, by float divisions.
template <class V>
inline typename V::F float_finish(typename V::F e, typename V::F sigma) {
  typename V::F r = V::div(e, sigma);
  return V::div(r, V::broadcast(kSqrtTwoPi));
}

// The terms from e on, half a vector of rows, r and the last division by
// products with exact reciprocals; y is e before or after its rounding.
template <class V, bool NanDividend, bool Divide>
inline typename V::Half reciprocal_finish(typename V::D y,
                                          const PairVectors<V>& p) {
  typename V::D r =
      as_float<V>(quotient<V, Divide, NanDividend>(as_float<V>(y), p.r_by));
  // kSqrtTwoPi is no even integer: its reciprocal is always exact.
  return V::narrow(
      V::mul(r, V::broadcast(1.0 / static_cast<double>(kSqrtTwoPi))));
}

// The kernel at V::kRows rows x of one pair, the divisions after e by
// floats (FloatDivision) or by reciprocals.
template <class V, bool Fused, bool Windowed, bool Divide, bool FloatDivision,
          class Table>
inline typename V::F terms(typename V::F x, const PairVectors<V>& p,
                           const Table& table) {
  typename V::F a = V::negate(q_of<V>(x, p.mu, p.s2));
  typename V::D y_low = exp_of<V, Fused, Windowed>(V::low(a), table);
  typename V::D y_high = exp_of<V, Fused, Windowed>(V::high(a), table);
  if constexpr (FloatDivision) {
    return float_finish<V>(V::join(V::narrow(y_low), V::narrow(y_high)),
                           p.sigma);
  } else {
    return V::join(reciprocal_finish<V, !Windowed, Divide>(y_low, p),
                   reciprocal_finish<V, !Windowed, Divide>(y_high, p));
  }
}

// sum + k, the sum kept where it is already NaN, whatever operand order the
// compiler picks for the addition.
template <class V>
inline typename V::F add_left(typename V::F sum, typename V::F k) {
  return V::select(V::is_nan(sum), sum, V::add(sum, k));
}

// True when every lane's q is above the bound, so every exponential is +0
// by its first special case (NaN lanes fail the test).
template <class V>
inline bool all_beyond_bound(typename V::F x, const PairView& p, size_t k) {
  typename V::F q = q_of<V>(x, V::broadcast(p.mu[k]), V::broadcast(p.s2[k]));
  return V::all(V::greater(q, V::broadcast(kZeroExponentBound)));
}

// The kernel for any pairs; rows a multiple of V::kRows. Pairs that need a
// division take it in double unless every division is by floats.
template <class V, class Table, bool Fused, bool FloatDivision>
void row_sums(const float* x, float* sums, size_t rows, const PairView& p) {
  using F = typename V::F;
  const Table table;
  for (size_t i = 0; i < rows; i += V::kRows) {
    F xs = V::load(x + i);
    F sum = V::load(sums + i);
    for (size_t j = 0; j < p.n; ++j) {
      size_t k = p.at(j);
      F term;
      if (!FloatDivision && p.divide[k]) {
        term = terms<V, Fused, false, true, FloatDivision>(
            xs, PairVectors<V>::template of<true>(p, k), table);
      } else if (all_beyond_bound<V>(xs, p, k)) {
        // Far pairs: e = +0 at every lane, the term a zero of sigma's sign.
        term = V::div(V::div(V::zero(), V::broadcast(p.sigma[k])),
                      V::broadcast(kSqrtTwoPi));
      } else {
        term = terms<V, Fused, false, false, FloatDivision>(
            xs, PairVectors<V>::template of<false>(p, k), table);
      }
      sum = add_left<V>(sum, term);
    }
    V::store(sums + i, sum);
  }
}

}  // namespace engine::kernel_steps
