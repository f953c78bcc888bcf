#include "statistics/random_draws.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace statistics {

namespace {

// 1/1, 1/3, ..., 1/23, each rounded once.
constexpr std::array<double, 12> kOddReciprocals = {
    1.0 / 1,  1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
    1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};

// ln x for 0 < x < 1 (x a normal number) by the series of atanh, in a
// fixed order with exact scaling: the C library's log may differ in its
// last bit from one library (or processor) to another, this does not. Good
// to about an ulp.
}  // namespace

double draw_log(double x) {
  // x = m 2^exponent with 0.5 <= m < 1, taken from the bits.
  auto bits = std::bit_cast<uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1022;
  double m = std::bit_cast<double>((bits & 0xfffffffffffffULL) |
                                   0x3fe0000000000000ULL);
  if (m < 0.70710678118654752440) {
    m *= 2;
    --exponent;
  }
  double y = (m - 1) / (m + 1);  // |y| < 0.1716
  double y2 = y * y;
  // 2 (y + y^3/3 + ... + y^23/23): the next term is below 2^-58 of the sum.
  double series = kOddReciprocals[11];
  for (int k = 10; k >= 0; --k)
    series = kOddReciprocals[static_cast<std::size_t>(k)] + y2 * series;
  constexpr double kLn2 = 0.69314718055994530942;
  return exponent * kLn2 + 2 * y * series;
}

void NormalDraws::refill() {
  std::array<double, kPairs> r2{};
  for (std::size_t k = 0; k < kPairs; ++k) {
    double u = 0, v = 0, d = 0;
    do {
      u = 2 * uniform() - 1;
      v = 2 * uniform() - 1;
      d = u * u + v * v;
    } while (d >= 1 || d == 0);
    block_[2 * k] = u;
    block_[2 * k + 1] = v;
    r2[k] = d;
  }
  for (std::size_t k = 0; k < kPairs; ++k) {
    double scale = std::sqrt(-2 * draw_log(r2[k]) / r2[k]);
    block_[2 * k] *= scale;
    block_[2 * k + 1] *= scale;
  }
  used_ = 0;
}

namespace {

// The k-th smallest of the values (from 0), which it partly reorders.
double order_statistic(std::vector<double>& values, std::size_t k) {
  auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

}  // namespace

// The p-quantile, interpolated between the two nearest order statistics
// (the default of numpy and R's type 7).
double percentile(std::vector<double>& values, double p) {
  double at = p * static_cast<double>(values.size() - 1);
  auto below = static_cast<std::size_t>(std::floor(at));
  double low = order_statistic(values, below);
  if (below + 1 >= values.size()) return low;
  // After the partition every later value is at least the k-th.
  double high = *std::min_element(
      values.begin() + static_cast<std::ptrdiff_t>(below) + 1, values.end());
  return low + (at - static_cast<double>(below)) * (high - low);
}

}  // namespace statistics
