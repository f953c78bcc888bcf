// The suite's random numbers for its Monte Carlo work (YDZ's draws,
// unmix's trials and resamples): made from the standard library's
// mt19937_64 (whose sequence the standard fixes) by arithmetic that IEEE 754
// rounds alike everywhere, so a seed gives the same bytes on every machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace statistics {

// ln x for 0 < x < 1 (x a normal number), the same bits everywhere.
double draw_log(double x);

// Standard normal draws by Marsaglia's polar form of the Box-Muller
// transform: a point drawn uniformly in the unit disc gives two, u's then
// v's. They are made a block at a time, the points first and then their
// transforms, which do not wait on each other; the sequence is the same.
class NormalDraws {
 public:
  explicit NormalDraws(uint64_t seed) : bits_(seed) {}
  explicit NormalDraws(std::seed_seq& seeds) : bits_(seeds) {}
  double next() {
    if (used_ == kBlock) refill();
    return block_[used_++];
  }
  // The top 53 bits as a double in [0, 1).
  double uniform() { return static_cast<double>(bits_() >> 11) * 0x1.0p-53; }

 private:
  static constexpr std::size_t kPairs = 256, kBlock = 2 * kPairs;

  void refill();
  std::mt19937_64 bits_;
  std::array<double, kBlock> block_{};
  std::size_t used_ = kBlock;
};

// The p-quantile, interpolated between the two nearest order statistics
// (the default of numpy and R's type 7); it partly reorders the values.
double percentile(std::vector<double>& values, double p);

}  // namespace statistics
