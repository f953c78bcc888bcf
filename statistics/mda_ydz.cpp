// YDZ: the youngest grains redrawn from their normal distributions, the
// minimum of each draw, and the mode and percentiles of the minima. Every
// random number is made here from the standard library's mt19937_64 (whose
// sequence the standard fixes) by arithmetic that IEEE 754 rounds alike
// everywhere, so a seed gives the same bytes on every machine.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "statistics/mda.h"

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

// Standard normal draws by Marsaglia's polar form of the Box-Muller
// transform: a point drawn uniformly in the unit disc gives two, u's then
// v's. They are made a block at a time, the points first and then their
// transforms, which do not wait on each other; the sequence is the same.
class NormalDraws {
 public:
  explicit NormalDraws(uint64_t seed) : bits_(seed) {}
  double next() {
    if (used_ == kBlock) refill();
    return block_[used_++];
  }

 private:
  static constexpr std::size_t kPairs = 256, kBlock = 2 * kPairs;

  void refill() {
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
  // The top 53 bits as a double in [0, 1).
  double uniform() { return static_cast<double>(bits_() >> 11) * 0x1.0p-53; }
  std::mt19937_64 bits_;
  std::array<double, kBlock> block_{};
  std::size_t used_ = kBlock;
};

// The k-th smallest of the values (from 0), which it partly reorders.
double order_statistic(std::vector<double>& values, std::size_t k) {
  auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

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

}  // namespace

MdaResult youngest_detrital_zircon(const MdaSample& s, uint64_t seed) {
  MdaResult ysg = youngest_single_grain(s);
  if (!ysg.found) return {};
  std::size_t y = ysg.grains.front();
  double reach = s.age[y] + 2 * s.sigma[y];
  MdaResult r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.age[i] - 2 * s.sigma[i] < reach) r.grains.push_back(i);
  }

  // Draw by draw, each grain in file order.
  NormalDraws normal(seed);
  std::vector<double> minima(kYdzDraws);
  for (double& least : minima) {
    least = std::numeric_limits<double>::infinity();
    for (std::size_t i : r.grains)
      least = std::min(least, s.age[i] + s.sigma[i] * normal.next());
  }
  // The fullest of equal bins over the minima (the youngest of equals).
  const auto [least, most] = std::minmax_element(minima.begin(), minima.end());
  double low = *least, width = (*most - low) / kYdzBins;
  std::vector<int> count(kYdzBins, 0);
  for (double m : minima) {
    int bin = width > 0 ? static_cast<int>((m - low) / width) : 0;
    ++count[static_cast<std::size_t>(std::min(bin, kYdzBins - 1))];
  }
  auto fullest = static_cast<double>(
      std::max_element(count.begin(), count.end()) - count.begin());
  r.found = true;
  r.age = low + (fullest + 0.5) * width;
  r.lo = percentile(minima, 0.025);
  r.hi = percentile(minima, 0.975);
  return r;
}

}  // namespace statistics
