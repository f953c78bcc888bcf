#include "statistics/two_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "statistics/distributions.h"

namespace statistics {

std::vector<float> sorted_values(const std::vector<float>& values) {
  std::vector<float> sorted;
  sorted.reserve(values.size());
  for (float v : values) {
    if (!std::isnan(v)) sorted.push_back(v);
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

TwoSampleResult two_sample_tests(const std::vector<float>& a,
                                 const std::vector<float>& b) {
  const auto m = static_cast<int64_t>(a.size());
  const auto n = static_cast<int64_t>(b.size());
  TwoSampleResult result{
      a.size(), b.size(), {NAN, NAN, false}, {NAN, NAN, false}};
  if (m == 0 || n == 0) return result;

  // Step 1: one merge; after each distinct value, i n - j m is m n times
  // F_a - F_b, kept in integers so that D is exact.
  int64_t above = 0, below = 0;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    float v = j == b.size() || (i < a.size() && a[i] <= b[j]) ? a[i] : b[j];
    while (i < a.size() && a[i] == v) ++i;
    while (j < b.size() && b[j] == v) ++j;
    int64_t diff = static_cast<int64_t>(i) * n - static_cast<int64_t>(j) * m;
    above = std::max(above, diff);
    below = std::max(below, -diff);
  }
  const double mn = static_cast<double>(m) * static_cast<double>(n);
  const int64_t d_scaled = std::max(above, below);
  result.ks.statistic = static_cast<double>(d_scaled) / mn;
  result.kuiper.statistic = static_cast<double>(above + below) / mn;

  // Step 2: the p-values.
  const double root_ne = std::sqrt(mn / static_cast<double>(m + n));
  if (a.size() <= kKsExactLimit && b.size() <= kKsExactLimit) {
    result.ks.p = kolmogorov_exact_upper_tail(m, n, d_scaled);
    result.ks.exact = true;
  } else {
    result.ks.p = kolmogorov_upper_tail((root_ne + 0.12 + 0.11 / root_ne) *
                                        result.ks.statistic);
  }
  if (mn <= kKuiperExactPairLimit) {
    result.kuiper.p = kuiper_exact_upper_tail(m, n, above + below);
    result.kuiper.exact = true;
  } else {
    result.kuiper.p = kuiper_upper_tail((root_ne + 0.155 + 0.24 / root_ne) *
                                        result.kuiper.statistic);
  }
  return result;
}

}  // namespace statistics
