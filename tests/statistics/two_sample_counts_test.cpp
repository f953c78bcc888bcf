// The merge of two sorted samples into the extremes of F_a - F_b, against
// the plain merge by distinct values, over samples full of ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "statistics/two_sample.h"

namespace statistics {
namespace {

// Each distinct value in turn, every copy of it in both samples passed.
TwoSampleCounts plain_counts(const std::vector<float>& a,
                             const std::vector<float>& b) {
  const auto m = static_cast<int64_t>(a.size());
  const auto n = static_cast<int64_t>(b.size());
  TwoSampleCounts c{m, n, 0, 0};
  if (m == 0 || n == 0) return c;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    float v = j == b.size() || (i < a.size() && a[i] <= b[j]) ? a[i] : b[j];
    while (i < a.size() && a[i] == v) ++i;
    while (j < b.size() && b[j] == v) ++j;
    int64_t diff = static_cast<int64_t>(i) * n - static_cast<int64_t>(j) * m;
    c.above = std::max(c.above, diff);
    c.below = std::max(c.below, -diff);
  }
  return c;
}

TEST(TwoSampleCounts, MatchThePlainMergeOverTiesAndEnds) {
  std::mt19937 rng(3);
  const float inf = std::numeric_limits<float>::infinity();
  // Values from a few levels, so that samples tie within and across, with
  // both zeros and both infinities among them.
  const std::vector<float> levels{-inf, -1, -0.0f, 0.0f, 1, 2, 3, inf};
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<float> a(rng() % 9), b(rng() % 9);
    const std::size_t spread = 1 + rng() % levels.size();
    for (float& v : a) v = levels[rng() % spread];
    for (float& v : b) v = levels[levels.size() - 1 - rng() % spread];
    if (trial % 2) std::swap(a, b);
    a = sorted_values(a);
    b = sorted_values(b);
    const TwoSampleCounts got = two_sample_counts(a, b),
                          want = plain_counts(a, b);
    ASSERT_EQ(got.above, want.above) << "trial " << trial;
    ASSERT_EQ(got.below, want.below) << "trial " << trial;
  }
}

}  // namespace
}  // namespace statistics
