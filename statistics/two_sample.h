// The two-sample Kolmogorov-Smirnov and Kuiper tests on the raw samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace statistics {

// A sample's values in ascending order, NaN left out (it has no place in
// an ordering).
std::vector<float> sorted_values(const std::vector<float>& values);

struct TestResult {
  double statistic;
  double p;
  bool exact;  // p from the exact distribution, else the asymptotic one
};

struct TwoSampleResult {
  std::size_t n_a, n_b;
  TestResult ks;      // D = sup |F_a - F_b|
  TestResult kuiper;  // V = sup (F_a - F_b) + sup (F_b - F_a)
};

// The KS p-value is exact while neither sample holds more than this many
// values (scipy's ks_2samp chooses so by default); the sweep of the
// 10,000 x 10,000 lattice takes under 20 ms.
inline constexpr std::size_t kKsExactLimit = 10000;

// The Kuiper p-value is exact while n_a n_b is at most this: its sweeps
// cost up to about V n_a n_b / gcd(n_a, n_b) times the KS sweep, 0.6 s at
// most (2 and 4,999 values, V = 1).
inline constexpr double kKuiperExactPairLimit = 10000;

// Both tests from one merge of two sorted samples (sorted_values). The
// p-values count ties as distinct values. KS: exact up to kKsExactLimit,
// otherwise Kolmogorov's limit at l = (sqrt(ne) + 0.12 + 0.11/sqrt(ne)) D;
// Kuiper: exact up to kKuiperExactPairLimit, otherwise Kuiper's limit at
// l = (sqrt(ne) + 0.155 + 0.24/sqrt(ne)) V; ne = n_a n_b / (n_a + n_b)
// (Stephens 1970). An empty sample gives NaN throughout.
TwoSampleResult two_sample_tests(const std::vector<float>& a,
                                 const std::vector<float>& b);

// The Wasserstein distances between two sorted samples (sorted_values) as
// equal-weight empirical distributions, W_p = (integral over u of
// |F_a^-1(u) - F_b^-1(u)|^p)^(1/p), exact: the quantile functions are
// steps, and their merge cuts [0, 1] into at most n_a + n_b pieces on
// each of which both are constant. An empty sample gives NaN.
struct Wasserstein {
  double w1, w2;
};
Wasserstein wasserstein(const std::vector<float>& a,
                        const std::vector<float>& b);

// Step 1 of the tests alone: the sizes and, in units of 1 / (n_a n_b), the
// largest F_a - F_b and F_b - F_a. D and V are made of these, and so are
// their p-values: pairs of samples with the same counts have the same
// results.
struct TwoSampleCounts {
  int64_t m, n;
  int64_t above, below;
};
TwoSampleCounts two_sample_counts(const std::vector<float>& a,
                                  const std::vector<float>& b);

// D and V of these counts, the p-values left NaN.
TwoSampleResult two_sample_statistics(const TwoSampleCounts& counts);

// The exact p-values of many pairs, each distinct (n_a, n_b, statistic)
// computed once: the thousands of pairs of samples of one size hold a few
// hundred distinct statistics between them. Its results are those of
// two_sample_tests, bit for bit.
class ExactTails {
 public:
  // Computes, on every core, the exact p-values these counts need that are
  // not held yet.
  void add(const std::vector<TwoSampleCounts>& counts);
  // The results of a pair whose counts were added.
  TwoSampleResult result(const TwoSampleCounts& counts) const;
  // How many exact p-values are held: each computed once.
  std::size_t held() const { return tails_.size(); }

 private:
  struct Key {
    int64_t m, n, scaled;
    bool kuiper;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  std::unordered_map<Key, double, KeyHash> tails_;
};

}  // namespace statistics
