// The tests of two samples against values computed independently: scipy
// 1.10 (scipy.special.kolmogorov, scipy.stats.ks_2samp), Stephens's (1970)
// table of Kuiper's upper percentage points, and for the exact p-values
// counts of the orderings made here: every ordering of small samples, the
// lattice paths counted in 128-bit integers while C(m + n, m) fits, and in
// long double beyond, where 1 minus the paths that stay keeps 10 digits of
// a p-value above 1e-6.
#include "statistics/two_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "statistics/distributions.h"

namespace statistics {
namespace {

TEST(KolmogorovTail, MatchesScipy) {
  struct Case {
    double lambda, q;
  };
  // scipy.special.kolmogorov(lambda); both sides of the switch at 1.18.
  const Case cases[] = {
      {0.3, 0.9999906941986655},   {0.5, 0.9639452436648751},
      {0.8, 0.5441424115741981},   {1.0, 0.26999967167735456},
      {1.18, 0.1234538094297657},  {1.2, 0.11224966667072497},
      {1.5, 0.022217962616525127}, {2.0, 0.0006709252557796953},
      {3.0, 3.045995948942526e-08}};
  for (const Case& c : cases) {
    EXPECT_NEAR(kolmogorov_upper_tail(c.lambda), c.q, 1e-12 * c.q + 1e-15)
        << c.lambda;
  }
  EXPECT_EQ(kolmogorov_upper_tail(0), 1);
}

TEST(KuiperTail, MatchesStephensPercentagePoints) {
  struct Case {
    double lambda, q;
  };
  const Case cases[] = {
      {1.620, 0.10}, {1.747, 0.05}, {1.862, 0.025}, {2.001, 0.01}};
  for (const Case& c : cases) {
    // The table gives the points to three decimals: about 0.3 % of q.
    EXPECT_NEAR(kuiper_upper_tail(c.lambda), c.q, 0.01 * c.q) << c.lambda;
  }
  // The small-lambda form and the series agree where they meet.
  EXPECT_NEAR(kuiper_upper_tail(std::nextafter(1.0, 0.0)),
              kuiper_upper_tail(1.0), 1e-12);
  EXPECT_NEAR(kuiper_upper_tail(0.6), 0.9998724380863786, 1e-12);
  EXPECT_EQ(kuiper_upper_tail(0), 1);
}

// The samples of one ordering: value t goes to a where bit t is set.
struct Samples {
  std::vector<float> a, b;
};
Samples samples_of(uint64_t order, int total) {
  Samples s;
  for (int t = 0; t < total; ++t)
    ((order >> t) & 1 ? s.a : s.b).push_back(static_cast<float>(t));
  return s;
}

// D and V of one ordering, times m n.
struct Statistics {
  int64_t dmn, vmn;
};
Statistics statistics_of(uint64_t order, int m, int n) {
  int64_t s = 0, high = 0, low = 0;
  for (int t = 0; t < m + n; ++t) {
    s += (order >> t) & 1 ? n : -m;
    high = std::max(high, s);
    low = std::min(low, s);
  }
  return {std::max(high, -low), high - low};
}

// Every ordering of m and n values: how many have each D and each V.
struct Census {
  std::map<int64_t, double> d, v;
  double orderings = 0;
  // The share of the orderings with a statistic of at least x.
  static double tail(const std::map<int64_t, double>& counts, int64_t x,
                     double orderings) {
    double at_least = 0;
    for (auto it = counts.lower_bound(x); it != counts.end(); ++it)
      at_least += it->second;
    return at_least / orderings;
  }
};
Census census(int m, int n) {
  Census c;
  // Gosper's hack: every (m + n)-bit word with m bits set, in order.
  const uint64_t last = ((uint64_t{1} << m) - 1) << n;
  for (uint64_t order = (uint64_t{1} << m) - 1;;) {
    Statistics st = statistics_of(order, m, n);
    c.d[st.dmn] += 1;
    c.v[st.vmn] += 1;
    c.orderings += 1;
    if (order == last) break;
    uint64_t low_bit = order & -order, ripple = order + low_bit;
    order = ripple | (((order ^ ripple) >> 2) / low_bit);
  }
  return c;
}

TEST(ExactTails, MatchEveryOrdering) {
  // Uneven sizes, a lone value (every ordering spans all: V = 1, p = 1),
  // and equal sizes, whose levels come in steps of n.
  const int sizes[][2] = {{1, 50}, {2, 2}, {3, 5}, {4, 7}, {7, 4},
                          {5, 5},  {6, 9}, {8, 8}, {2, 13}};
  for (const auto& [m, n] : sizes) {
    const Census c = census(m, n);
    for (const auto& [dmn, count] : c.d) {
      EXPECT_NEAR(kolmogorov_exact_upper_tail(m, n, dmn),
                  Census::tail(c.d, dmn, c.orderings),
                  1e-13 * Census::tail(c.d, dmn, c.orderings))
          << m << "x" << n << " D*mn " << dmn;
    }
    for (const auto& [vmn, count] : c.v) {
      EXPECT_NEAR(kuiper_exact_upper_tail(m, n, vmn),
                  Census::tail(c.v, vmn, c.orderings),
                  1e-13 * Census::tail(c.v, vmn, c.orderings))
          << m << "x" << n << " V*mn " << vmn;
    }
  }
  // The two that Stephens's limit got furthest wrong: 0.285 and 0.277.
  EXPECT_NEAR(kuiper_exact_upper_tail(1, 50, 50), 1, 1e-15);
  EXPECT_NEAR(kuiper_exact_upper_tail(2, 2, 4), 2.0 / 3, 1e-15);
}

TEST(ExactTails, FromTheSamples) {
  // Whole samples of a few orderings in, each p-value the census's share
  // at the ordering's own statistics.
  const int m = 4, n = 7;
  const Census c = census(m, n);
  for (uint64_t order : {0b00000001111u, 0b01010101000u, 0b00110001010u,
                         0b10000100101u, 0b11110000000u}) {
    Samples s = samples_of(order, m + n);
    ASSERT_EQ(s.a.size(), static_cast<std::size_t>(m)) << order;
    Statistics st = statistics_of(order, m, n);
    TwoSampleResult r = two_sample_tests(s.a, s.b);
    EXPECT_DOUBLE_EQ(r.ks.statistic, static_cast<double>(st.dmn) / (m * n));
    EXPECT_DOUBLE_EQ(r.kuiper.statistic, static_cast<double>(st.vmn) / (m * n));
    EXPECT_TRUE(r.ks.exact && r.kuiper.exact);
    EXPECT_NEAR(r.ks.p, Census::tail(c.d, st.dmn, c.orderings), 1e-14);
    EXPECT_NEAR(r.kuiper.p, Census::tail(c.v, st.vmn, c.orderings), 1e-14);
  }
}

// The lattice paths that keep lo <= i n - j m <= hi all the way, counted
// (Count: unsigned __int128, exact while C(m + n, m) fits; long double).
template <class Count>
Count paths_within(int64_t m, int64_t n, int64_t lo, int64_t hi) {
  std::vector<Count> row(static_cast<std::size_t>(n) + 1);
  for (int64_t i = 0; i <= m; ++i) {
    for (int64_t j = 0; j <= n; ++j) {
      Count& cell = row[static_cast<std::size_t>(j)];
      const int64_t s = i * n - j * m;
      if (s < lo || s > hi)
        cell = 0;
      else if (i == 0 && j == 0)
        cell = 1;
      else if (j > 0)
        cell += row[static_cast<std::size_t>(j - 1)];
    }
  }
  return row[static_cast<std::size_t>(n)];
}

// 1 minus the share of the paths that keep |s| < dmn.
template <class Count>
double ks_by_counting(int64_t m, int64_t n, int64_t dmn) {
  const Count all = paths_within<Count>(m, n, -m * n, m * n);
  const Count outside = all - paths_within<Count>(m, n, 1 - dmn, dmn - 1);
  return static_cast<double>(static_cast<long double>(outside) /
                             static_cast<long double>(all));
}

// 1 minus the share of the paths that span less than vmn, by counting the
// paths in every window of levels: a path of span below K + 1 steps of g
// lies in (K + 1 - span) windows K wide and one fewer K - 1 wide.
template <class Count>
double kuiper_by_counting(int64_t m, int64_t n, int64_t vmn) {
  const int64_t g = std::gcd(m, n), width = (vmn + g - 1) / g - 1;
  Count within = 0;
  for (int64_t l = -width; l <= 0; ++l)
    within += paths_within<Count>(m, n, l * g, (l + width) * g);
  for (int64_t l = 1 - width; l <= 0; ++l)
    within -= paths_within<Count>(m, n, l * g, (l + width - 1) * g);
  const Count all = paths_within<Count>(m, n, -m * n, m * n);
  return static_cast<double>(static_cast<long double>(all - within) /
                             static_cast<long double>(all));
}

TEST(ExactTails, MatchExactCountsDownToTheSmallest) {
  // Two disjoint samples of n: 2 of the C(2n, n) orderings.
  for (int64_t n : {1, 5, 30, 60}) {
    double orderings = 1;
    for (int64_t k = 1; k <= n; ++k)
      orderings =
          orderings * static_cast<double>(n + k) / static_cast<double>(k);
    EXPECT_NEAR(kolmogorov_exact_upper_tail(n, n, n * n), 2 / orderings,
                1e-12 * 2 / orderings)
        << n;
  }
  std::vector<float> a, b;
  for (int i = 0; i < 30; ++i) {
    a.push_back(static_cast<float>(i));
    b.push_back(static_cast<float>(100 + i));
  }
  TwoSampleResult apart = two_sample_tests(a, b);
  EXPECT_NEAR(apart.ks.p, 1.6911233892144733e-17, 1e-12 * 1.7e-17);
  // Kuiper's tail there, and at other sizes and statistics from p near 1 to
  // far below what 1 - P(inside) keeps.
  EXPECT_NEAR(apart.kuiper.p,
              kuiper_by_counting<unsigned __int128>(30, 30, 900),
              1e-12 * apart.kuiper.p);
  struct Case {
    int64_t m, n;
  };
  for (const Case& c :
       {Case{25, 31}, Case{37, 41}, Case{40, 60}, Case{60, 60}, Case{50, 70}}) {
    const double mn = static_cast<double>(c.m * c.n);
    const double root_ne = std::sqrt(mn / static_cast<double>(c.m + c.n));
    // D and V of lambda / sqrt(ne): p from about 0.9 to below 1e-10.
    for (double lambda : {0.6, 1.0, 1.4, 1.8, 2.5, 3.5}) {
      const auto x = static_cast<int64_t>(std::lround(lambda / root_ne * mn));
      const double ks = ks_by_counting<unsigned __int128>(c.m, c.n, x);
      EXPECT_NEAR(kolmogorov_exact_upper_tail(c.m, c.n, x), ks, 1e-12 * ks)
          << c.m << "x" << c.n << " D*mn " << x;
      const int64_t y = std::min(x + x / 2, c.m * c.n);  // V runs above D
      const double kuiper = kuiper_by_counting<unsigned __int128>(c.m, c.n, y);
      EXPECT_NEAR(kuiper_exact_upper_tail(c.m, c.n, y), kuiper, 1e-12 * kuiper)
          << c.m << "x" << c.n << " V*mn " << y;
    }
  }
}

TEST(ExactTails, LargerSamplesMatchLongDoubleCounts) {
  struct Case {
    int64_t m, n, dmn;
    double p4;  // the p-value to 4 digits, or 0
  };
  // 100 x 101 at D = 0.0708 and 120 x 120 at D = 0.1833 are where the
  // asymptotic form gave 0.9562 and 0.0308.
  const Case cases[] = {
      {100, 97, 400, 0},       {100, 97, 700, 0},   {100, 97, 1400, 0},
      {100, 101, 715, 0.9414}, {100, 101, 1500, 0}, {120, 120, 2640, 0.0352},
      {120, 120, 1200, 0},     {120, 120, 3600, 0}, {300, 400, 20000, 0}};
  for (const Case& c : cases) {
    const double p = kolmogorov_exact_upper_tail(c.m, c.n, c.dmn);
    EXPECT_NEAR(p, ks_by_counting<long double>(c.m, c.n, c.dmn), 1e-10 * p)
        << c.m << "x" << c.n << " D*mn " << c.dmn;
    if (c.p4 > 0) {
      EXPECT_NEAR(p, c.p4, 0.5e-4) << c.m << "x" << c.n;
    }
  }
}

TEST(ExactKolmogorov, MatchesScipyExact) {
  struct Case {
    std::vector<float> a, b;
    double d, p;
  };
  // scipy.stats.ks_2samp(a, b, method='exact').
  const Case cases[] = {
      {{0.61f, 1.37f, 2.05f, 2.88f, 3.14f, 4.02f, 4.75f, 5.5f},
       {1.1f, 1.9f, 3.3f, 3.9f, 5.1f, 6.2f, 6.8f, 7.4f, 8.0f, 8.9f},
       0.5,
       0.1659582247817542},
      {{1, 2, 3, 4, 5},
       {3.5f, 4.5f, 6, 7, 8, 9},
       0.6666666666666666,
       0.10822510822510821},
  };
  for (const Case& c : cases) {
    TwoSampleResult r =
        two_sample_tests(sorted_values(c.a), sorted_values(c.b));
    EXPECT_DOUBLE_EQ(r.ks.statistic, c.d);
    EXPECT_TRUE(r.ks.exact);
    EXPECT_NEAR(r.ks.p, c.p, 1e-12);
  }
}

TEST(TwoSampleTests, ExactWithinTheLimitsAsymptoticBeyond) {
  // 300 and 400 values: KS exact (each sample at most 10,000), Kuiper by
  // Stephens's limit (n_a n_b above 10,000). The same samples in numpy: D
  // from ks_2samp, V from the two empirical distributions, Kuiper's
  // p-value the series at Stephens's lambda.
  std::vector<float> a, b;
  for (int i = 0; i < 300; ++i)
    a.push_back(static_cast<float>(i * 7919 % 1000) / 100);
  for (int j = 0; j < 400; ++j)
    b.push_back(static_cast<float>(j * 104729 % 1100) / 100);
  TwoSampleResult r = two_sample_tests(sorted_values(a), sorted_values(b));
  EXPECT_EQ(r.n_a, 300u);
  EXPECT_EQ(r.n_b, 400u);
  EXPECT_DOUBLE_EQ(r.ks.statistic, 0.09666666666666666);
  EXPECT_TRUE(r.ks.exact);
  EXPECT_NEAR(r.ks.p, ks_by_counting<long double>(300, 400, 11600),
              1e-10 * r.ks.p);
  EXPECT_DOUBLE_EQ(r.kuiper.statistic, 0.09833333333333334);
  EXPECT_FALSE(r.kuiper.exact);
  EXPECT_NEAR(r.kuiper.p, 0.38628290858780706, 1e-12);

  // The limits: 100 x 100 exact for both, 100 x 101 not for Kuiper;
  // 10,000 values KS exact, 10,001 not, and there the limit is close.
  auto spread = [](int count, float shift) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
      v.push_back(shift + static_cast<float>(i * 7919 % count) /
                              static_cast<float>(count));
    return sorted_values(v);
  };
  EXPECT_TRUE(two_sample_tests(spread(100, 0), spread(100, 0.1f)).kuiper.exact);
  EXPECT_FALSE(
      two_sample_tests(spread(100, 0), spread(101, 0.1f)).kuiper.exact);
  TwoSampleResult at = two_sample_tests(spread(10000, 0), spread(10000, 0.02f));
  TwoSampleResult beyond =
      two_sample_tests(spread(10001, 0), spread(10000, 0.02f));
  EXPECT_TRUE(at.ks.exact);
  EXPECT_FALSE(beyond.ks.exact);
  EXPECT_NEAR(beyond.ks.p, at.ks.p, 0.05 * at.ks.p);
}

TEST(TwoSampleTests, IdenticalDisjointAndEmpty) {
  std::vector<float> a{1, 2, 2, 3}, far{10, 11, 12};
  TwoSampleResult same = two_sample_tests(a, a);
  EXPECT_EQ(same.ks.statistic, 0);
  EXPECT_EQ(same.kuiper.statistic, 0);
  EXPECT_EQ(same.ks.p, 1);
  EXPECT_EQ(same.kuiper.p, 1);
  TwoSampleResult apart = two_sample_tests(a, far);
  EXPECT_EQ(apart.ks.statistic, 1);
  EXPECT_EQ(apart.kuiper.statistic, 1);
  // Exact: 2 of the C(7, 3) = 35 orderings put one sample wholly first;
  // V = 1 in the 7 that keep either sample's values together.
  EXPECT_NEAR(apart.ks.p, 2.0 / 35, 1e-15);
  EXPECT_NEAR(apart.kuiper.p, 7.0 / 35, 1e-15);
  TwoSampleResult none = two_sample_tests(a, {});
  EXPECT_TRUE(std::isnan(none.ks.statistic) && std::isnan(none.ks.p));
  EXPECT_TRUE(std::isnan(none.kuiper.p));
  EXPECT_EQ(sorted_values({3, NAN, 1}), (std::vector<float>{1, 3}));
}

}  // namespace
}  // namespace statistics
