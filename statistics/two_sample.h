// The two-sample Kolmogorov-Smirnov and Kuiper tests on the raw samples.
#pragma once

#include <cstddef>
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

}  // namespace statistics
