#include "statistics/distributions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <vector>

namespace statistics {

namespace {

constexpr double kPi = std::numbers::pi;

// Terms are summed until they no longer change the sum.
template <class Term>
double series(Term term) {
  double sum = 0;
  for (int j = 1; j < 1000; ++j) {
    double t = term(j);
    sum += t;
    if (std::fabs(t) <= 1e-17 * std::fabs(sum)) break;
  }
  return sum;
}

}  // namespace

double kolmogorov_upper_tail(double lambda) {
  if (std::isnan(lambda)) return lambda;
  if (lambda <= 0) return 1;
  const double l2 = lambda * lambda;
  // Below 1.18 the alternating series converges slowly and cancels; its
  // theta-function dual converges fast there.
  if (lambda < 1.18) {
    double cdf = std::sqrt(2 * kPi) / lambda * series([&](int k) {
                   double odd = 2.0 * k - 1;
                   return std::exp(-odd * odd * kPi * kPi / (8 * l2));
                 });
    return std::clamp(1 - cdf, 0.0, 1.0);
  }
  double q = 2 * series([&](int j) {
               double sign = j % 2 == 1 ? 1.0 : -1.0;
               return sign * std::exp(-2.0 * j * j * l2);
             });
  return std::clamp(q, 0.0, 1.0);
}

double kuiper_upper_tail(double lambda) {
  if (std::isnan(lambda)) return lambda;
  if (lambda <= 0) return 1;
  const double l2 = lambda * lambda;
  // The dual by Poisson summation: P(V <= l) =
  // sqrt(2) pi^(5/2) l^-3 sum_{k>=1} k^2 exp(-pi^2 k^2 / (2 l^2)).
  if (lambda < 1) {
    double cdf = std::sqrt(2.0) * std::pow(kPi, 2.5) / (l2 * lambda) *
                 series([&](int k) {
                   double k2 = static_cast<double>(k) * k;
                   return k2 * std::exp(-kPi * kPi * k2 / (2 * l2));
                 });
    return std::clamp(1 - cdf, 0.0, 1.0);
  }
  double q = 2 * series([&](int j) {
               double j2 = static_cast<double>(j) * j;
               return (4 * j2 * l2 - 1) * std::exp(-2 * j2 * l2);
             });
  return std::clamp(q, 0.0, 1.0);
}

namespace {

int64_t floor_div(int64_t x, int64_t d) {
  return x >= 0 ? x / d : -((-x + d - 1) / d);
}

// Cells [first, last] of one antidiagonal, by i; empty when first > last.
struct Cells {
  int64_t first, last;
};

// The orderings of m values of one sample and n of the other as a lattice
// swept by antidiagonals: antidiagonal k holds the cells (i, k - i), at
// level s = i n - (k - i) m = i (m + n) - k m. A cell's value is the
// probability that a random ordering passes through it without having left
// the band so far. From (i, j) the next value is one of the first sample's
// with probability (m - i) / (m + n - i - j), so the values are at most 1
// and cannot overflow, and every sum is of positive terms.
class Lattice {
 public:
  Lattice(int64_t m, int64_t n)
      : m_(m),
        n_(n),
        step_a_(static_cast<std::size_t>(m) + 2),
        count_(static_cast<std::size_t>(n) + 2),
        inverse_(static_cast<std::size_t>(m + n)) {
    // step_a_[i]: the weight m - i + 1 of the step into column i from
    // i - 1; count_[x] = x gives the weight n - j of the other step read
    // forwards in i (n + 1 for the cell beyond j = 0, which holds zero);
    // inverse_[k] = 1 / (m + n - k), the paths' choices
    // left at antidiagonal k.
    for (int64_t i = 0; i <= m + 1; ++i)
      step_a_[static_cast<std::size_t>(i)] = static_cast<double>(m - i + 1);
    for (int64_t x = 0; x <= n + 1; ++x)
      count_[static_cast<std::size_t>(x)] = static_cast<double>(x);
    for (int64_t k = 0; k < m + n; ++k)
      inverse_[static_cast<std::size_t>(k)] =
          1.0 / static_cast<double>(m + n - k);
  }

  int64_t steps() const { return m_ + n_; }

  // The cells of antidiagonal k + 1 that paths reach from cells of k.
  Cells reach(int64_t k, Cells from) const {
    return {std::max(from.first, k + 1 - n_), std::min(from.last + 1, m_)};
  }

  // next[i] for the cells to of antidiagonal k + 1 from row on k, which
  // must be zero next to the cells it holds, for each of the rows. No
  // branch and no dependence between cells, so that it vectorises.
  template <std::size_t Layers>
  void step(const std::array<double*, Layers>& row,
            const std::array<double*, Layers>& next, int64_t k,
            Cells to) const {
    const double inv = inverse_[static_cast<std::size_t>(k)];
    const double* a = step_a_.data();
    const double* b = count_.data();
    const int64_t j0 = n_ - k;  // b[j0 + i] = n - (k - i)
    for (int64_t i = to.first; i <= to.last; ++i) {
      for (std::size_t layer = 0; layer < Layers; ++layer) {
        const double* from = row[layer];
        next[layer][i] = (from[i - 1] * a[i] + from[i] * b[j0 + i]) * inv;
      }
    }
  }

 private:
  int64_t m_, n_;
  std::vector<double> step_a_, count_, inverse_;
};

// A level s followed down the antidiagonals: the cells at s or below on
// antidiagonal k are those with i (m + n) <= s + k m, i.e. i up to
// floor((s + k m) / (m + n)), kept as quotient and remainder so that a
// step costs no division.
class Level {
 public:
  Level(int64_t s, int64_t m, int64_t n) : step_(m), sum_(m + n) {
    quotient_ = floor_div(s, sum_);
    remainder_ = s - quotient_ * sum_;
  }
  void next() {
    // Without a branch: the carry follows no pattern a predictor learns.
    remainder_ += step_;
    const int64_t carry = remainder_ >= sum_;
    remainder_ -= carry * sum_;
    quotient_ += carry;
  }
  int64_t at_or_below() const { return quotient_; }  // the last such i
  int64_t at_or_above() const { return quotient_ + (remainder_ != 0); }
  bool has_cell() const { return remainder_ == 0; }  // at i = quotient_

 private:
  int64_t step_, sum_, quotient_ = 0, remainder_ = 0;
};

// The values of one antidiagonal, row()[i] for i in [-1, m + 1], the ends
// kept at zero.
class Row {
 public:
  explicit Row(int64_t m) : cells_(static_cast<std::size_t>(m) + 3, 0.0) {}
  double* row() { return cells_.data() + 1; }
  void clear() { std::fill(cells_.begin(), cells_.end(), 0.0); }

 private:
  std::vector<double> cells_;
};

// Cells kept: the band's cells without the zeros at either end (values
// that have underflowed, or paths that cannot get there), so that the
// sweep covers only what can still leave the band.
Cells trim(Cells in, const double* row) {
  while (in.first <= in.last && row[in.first] == 0) ++in.first;
  while (in.last >= in.first && row[in.last] == 0) --in.last;
  return in;
}

double sum(const double* row, int64_t first, int64_t last) {
  double s = 0;
  for (int64_t i = first; i <= last; ++i) s += row[i];
  return s;
}

}  // namespace

double kolmogorov_exact_upper_tail(int64_t m, int64_t n, int64_t dmn) {
  if (m <= 0 || n <= 0) return NAN;
  if (dmn <= 0) return 1;
  const Lattice lattice(m, n);
  Row rows[2]{Row(m), Row(m)};
  std::array<double*, 1> row{rows[0].row()}, next{rows[1].row()};
  row[0][0] = 1;
  Cells held{0, 0};
  // The band |s| < dmn; left, the paths that have reached |s| >= dmn.
  Level bottom(1 - dmn, m, n), top(dmn - 1, m, n);
  double left = 0;
  for (int64_t k = 0; k < lattice.steps(); ++k) {
    const Cells to = lattice.reach(k, held);
    lattice.step(row, next, k, to);
    bottom.next();
    top.next();
    const Cells in{std::max(bottom.at_or_above(), to.first),
                   std::min(top.at_or_below(), to.last)};
    left += sum(next[0], to.first, std::min(in.first - 1, to.last)) +
            sum(next[0], std::max(in.last + 1, to.first), to.last);
    held = trim(in, next[0]);
    if (held.first > held.last) break;
    next[0][held.first - 1] = 0;
    next[0][held.last + 1] = 0;
    std::swap(row, next);
  }
  return std::clamp(left, 0.0, 1.0);
}

double kuiper_exact_upper_tail(int64_t m, int64_t n, int64_t vmn) {
  if (m <= 0 || n <= 0) return NAN;
  // With one value in a sample every ordering spans m n: that value's
  // step crosses the whole of the other sample.
  if (vmn <= 0 || m == 1 || n == 1) return 1;
  const Lattice lattice(m, n);
  // s moves on multiples of g = gcd(m, n), so spanning vmn is spanning
  // w g, and a path spans less exactly when it stays within one of the w
  // bands of levels [l g, (l + w - 1) g], l = 1 - w .. 0, around 0. A path
  // spans w g from the step that first leaves such a band upwards when it
  // has touched the band's bottom (its minimum so far), or downwards when
  // it has touched the top; so each such path is counted once, on the band
  // from its minimum or up to its maximum just before that step. Each
  // band's sweep carries three layers: the paths inside, those of them that
  // have touched the bottom, and those that have touched the top.
  const int64_t g = std::gcd(m, n);
  const int64_t w = (vmn + g - 1) / g;
  Row rows[6]{Row(m), Row(m), Row(m), Row(m), Row(m), Row(m)};
  enum { kAll, kLow, kHigh };
  double spanned = 0;
  for (int64_t l = 1 - w; l <= 0; ++l) {
    Level bottom(l * g, m, n), top((l + w - 1) * g, m, n);
    std::array<double*, 3> row{rows[0].row(), rows[1].row(), rows[2].row()};
    std::array<double*, 3> next{rows[3].row(), rows[4].row(), rows[5].row()};
    row[kAll][0] = 1;
    row[kLow][0] = l == 0 ? 1.0 : 0.0;
    row[kHigh][0] = l + w - 1 == 0 ? 1.0 : 0.0;
    Cells held{0, 0};
    for (int64_t k = 0; k < lattice.steps(); ++k) {
      const Cells to = lattice.reach(k, held);
      lattice.step(row, next, k, to);
      bottom.next();
      top.next();
      const Cells in{std::max(bottom.at_or_above(), to.first),
                     std::min(top.at_or_below(), to.last)};
      // Below the band (small i) a new minimum, above it a new maximum.
      spanned += sum(next[kHigh], to.first, std::min(in.first - 1, to.last)) +
                 sum(next[kLow], std::max(in.last + 1, to.first), to.last);
      auto held_cell = [&](const Level& level) {
        return level.has_cell() && level.at_or_below() >= in.first &&
               level.at_or_below() <= in.last;
      };
      if (held_cell(bottom)) next[kLow][in.first] = next[kAll][in.first];
      if (held_cell(top)) next[kHigh][in.last] = next[kAll][in.last];
      // The touched layers are parts of all, so zero where all is.
      held = trim(in, next[kAll]);
      if (held.first > held.last) break;
      for (double* r : next) {
        r[held.first - 1] = 0;
        r[held.last + 1] = 0;
      }
      std::swap(row, next);
    }
    for (Row& r : rows) r.clear();
  }
  return std::clamp(spanned, 0.0, 1.0);
}

}  // namespace statistics
