// The two-sample Kolmogorov-Smirnov and Kuiper tests on the raw samples.
#pragma once

#include <cstddef>
#include <vector>

namespace stats {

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

// Samples of at most this many value pairs (n_a * n_b) get the exact KS
// p-value.
inline constexpr double kExactPairLimit = 10000;

// Both tests from one merge of two sorted samples (sorted_values). The
// p-values: KS exact for small samples (ties taken as distinct values),
// otherwise Kolmogorov's limit at l = (sqrt(ne) + 0.12 + 0.11/sqrt(ne)) D;
// Kuiper's limit at l = (sqrt(ne) + 0.155 + 0.24/sqrt(ne)) V; ne = n_a n_b /
// (n_a + n_b) (Stephens 1970). An empty sample gives NaN throughout.
TwoSampleResult two_sample_tests(const std::vector<float>& a,
                                 const std::vector<float>& b);

}  // namespace stats
