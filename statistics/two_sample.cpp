#include "statistics/two_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "statistics/distributions.h"
#include "statistics/parallel.h"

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

TwoSampleCounts two_sample_counts(const std::vector<float>& a,
                                  const std::vector<float>& b) {
  const auto m = static_cast<int64_t>(a.size());
  const auto n = static_cast<int64_t>(b.size());
  TwoSampleCounts counts{m, n, 0, 0};
  if (m == 0 || n == 0) return counts;
  // Step 1: the merge one value at a time, a's first among equals, without
  // a branch on the values (their order follows no pattern a predictor
  // learns). After each value, i n - j m is m n times F_a - F_b, kept in
  // integers so that D is exact; it counts only once every copy of its
  // value is passed, where the next value of each sample differs from it.
  const std::size_t size_a = a.size(), size_b = b.size();
  int64_t above = 0, below = 0;
  std::size_t i = 0, j = 0;
  while (i < size_a && j < size_b) {
    const float va = a[i], vb = b[j];
    const bool take_a = va <= vb;
    const float v = take_a ? va : vb;
    i += take_a;
    j += !take_a;
    const bool passed =
        (i == size_a || a[i] != v) && (j == size_b || b[j] != v);
    const int64_t diff =
        static_cast<int64_t>(i) * n - static_cast<int64_t>(j) * m;
    above = std::max(above, passed ? diff : above);
    below = std::max(below, passed ? -diff : below);
  }
  // Step 2: the rest of one sample. F_a - F_b goes straight to 0 from
  // here, so only the first value left can give a new extreme, once its
  // copies are passed.
  if (j < size_b) {
    const float v = b[j];
    while (j < size_b && b[j] == v) ++j;
    above = std::max(above, m * n - static_cast<int64_t>(j) * m);
  } else if (i < size_a) {
    const float v = a[i];
    while (i < size_a && a[i] == v) ++i;
    below = std::max(below, n * m - static_cast<int64_t>(i) * n);
  }
  counts.above = above;
  counts.below = below;
  return counts;
}

Wasserstein wasserstein(const std::vector<float>& a,
                        const std::vector<float>& b) {
  if (a.empty() || b.empty()) return {NAN, NAN};
  const auto m = static_cast<int64_t>(a.size());
  const auto n = static_cast<int64_t>(b.size());
  // In units of 1 / (m n) of u, a's value i holds (i n, (i + 1) n] and b's
  // value j holds (j m, (j + 1) m]: each piece ends where one of them does,
  // and integer ends keep the pieces' lengths exact.
  double sum1 = 0, sum2 = 0;
  int64_t at = 0;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int64_t end_a = static_cast<int64_t>(i + 1) * n;
    const int64_t end_b = static_cast<int64_t>(j + 1) * m;
    const int64_t end = std::min(end_a, end_b);
    const double d =
        std::abs(static_cast<double>(a[i]) - static_cast<double>(b[j]));
    const auto length = static_cast<double>(end - at);
    sum1 += d * length;
    sum2 += d * d * length;
    at = end;
    i += end == end_a;
    j += end == end_b;
  }
  const double mn = static_cast<double>(m) * static_cast<double>(n);
  return {sum1 / mn, std::sqrt(sum2 / mn)};
}

TwoSampleResult two_sample_statistics(const TwoSampleCounts& c) {
  TwoSampleResult result{static_cast<std::size_t>(c.m),
                         static_cast<std::size_t>(c.n),
                         {NAN, NAN, false},
                         {NAN, NAN, false}};
  if (c.m == 0 || c.n == 0) return result;
  const double mn = static_cast<double>(c.m) * static_cast<double>(c.n);
  result.ks.statistic = static_cast<double>(std::max(c.above, c.below)) / mn;
  result.kuiper.statistic = static_cast<double>(c.above + c.below) / mn;
  return result;
}

namespace {

bool ks_is_exact(const TwoSampleCounts& c) {
  return static_cast<std::size_t>(c.m) <= kKsExactLimit &&
         static_cast<std::size_t>(c.n) <= kKsExactLimit;
}

bool kuiper_is_exact(const TwoSampleCounts& c) {
  return static_cast<double>(c.m) * static_cast<double>(c.n) <=
         kKuiperExactPairLimit;
}

// Step 2: the statistics and their p-values, the exact ones from
// `exact_ks` and `exact_kuiper` (called with m n D and m n V).
template <class Ks, class Kuiper>
TwoSampleResult result_of(const TwoSampleCounts& c, Ks exact_ks,
                          Kuiper exact_kuiper) {
  TwoSampleResult result = two_sample_statistics(c);
  if (c.m == 0 || c.n == 0) return result;
  const double mn = static_cast<double>(c.m) * static_cast<double>(c.n);
  const int64_t d_scaled = std::max(c.above, c.below);
  const double root_ne = std::sqrt(mn / static_cast<double>(c.m + c.n));
  if (ks_is_exact(c)) {
    result.ks.p = exact_ks(d_scaled);
    result.ks.exact = true;
  } else {
    result.ks.p = kolmogorov_upper_tail((root_ne + 0.12 + 0.11 / root_ne) *
                                        result.ks.statistic);
  }
  if (kuiper_is_exact(c)) {
    result.kuiper.p = exact_kuiper(c.above + c.below);
    result.kuiper.exact = true;
  } else {
    result.kuiper.p = kuiper_upper_tail((root_ne + 0.155 + 0.24 / root_ne) *
                                        result.kuiper.statistic);
  }
  return result;
}

}  // namespace

TwoSampleResult two_sample_tests(const std::vector<float>& a,
                                 const std::vector<float>& b) {
  const TwoSampleCounts c = two_sample_counts(a, b);
  return result_of(
      c,
      [&](int64_t dmn) { return kolmogorov_exact_upper_tail(c.m, c.n, dmn); },
      [&](int64_t vmn) { return kuiper_exact_upper_tail(c.m, c.n, vmn); });
}

std::size_t ExactTails::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<int64_t>()(k.m);
  for (int64_t v : {k.n, k.scaled, static_cast<int64_t>(k.kuiper)})
    h = h * 1000003 ^ std::hash<int64_t>()(v);
  return h;
}

void ExactTails::add(const std::vector<TwoSampleCounts>& counts) {
  // Step 1: the keys not held yet, each once, in the order first met.
  std::vector<Key> missing;
  std::unordered_set<Key, KeyHash> seen;
  auto want = [&](const Key& key) {
    if (!tails_.contains(key) && seen.insert(key).second)
      missing.push_back(key);
  };
  for (const TwoSampleCounts& c : counts) {
    if (c.m == 0 || c.n == 0) continue;
    if (ks_is_exact(c)) want({c.m, c.n, std::max(c.above, c.below), false});
    if (kuiper_is_exact(c)) want({c.m, c.n, c.above + c.below, true});
  }
  // Step 2: their tails on every core.
  std::vector<double> tails(missing.size());
  parallel_for(missing.size(), [&](std::size_t i) {
    const Key& k = missing[i];
    tails[i] = k.kuiper ? kuiper_exact_upper_tail(k.m, k.n, k.scaled)
                        : kolmogorov_exact_upper_tail(k.m, k.n, k.scaled);
  });
  for (std::size_t i = 0; i < missing.size(); ++i)
    tails_.emplace(missing[i], tails[i]);
}

TwoSampleResult ExactTails::result(const TwoSampleCounts& c) const {
  return result_of(
      c,
      [&](int64_t dmn) {
        return tails_.at({c.m, c.n, dmn, false});
      },
      [&](int64_t vmn) {
        return tails_.at({c.m, c.n, vmn, true});
      });
}

}  // namespace statistics
