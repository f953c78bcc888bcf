// The tests of two samples against values computed independently: scipy
// 1.10 (scipy.special.kolmogorov, scipy.stats.ks_2samp) and Stephens's
// (1970) table of Kuiper's upper percentage points.
#include "stats/two_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/distributions.h"

namespace stats {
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

TEST(TwoSampleTests, LargeSamplesUseStephensCorrection) {
  // The same samples in numpy: D from ks_2samp, V from the two empirical
  // distributions, the KS p-value scipy.special.kolmogorov at Stephens's
  // lambda, Kuiper's the series at his lambda.
  std::vector<float> a, b;
  for (int i = 0; i < 300; ++i)
    a.push_back(static_cast<float>(i * 7919 % 1000) / 100);
  for (int j = 0; j < 400; ++j)
    b.push_back(static_cast<float>(j * 104729 % 1100) / 100);
  TwoSampleResult r = two_sample_tests(sorted_values(a), sorted_values(b));
  EXPECT_EQ(r.n_a, 300u);
  EXPECT_EQ(r.n_b, 400u);
  EXPECT_DOUBLE_EQ(r.ks.statistic, 0.09666666666666666);
  EXPECT_FALSE(r.ks.exact);
  EXPECT_NEAR(r.ks.p, 0.07624036557464106, 1e-12);
  EXPECT_DOUBLE_EQ(r.kuiper.statistic, 0.09833333333333334);
  EXPECT_NEAR(r.kuiper.p, 0.38628290858780706, 1e-12);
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
  // Exact: 2 of the C(7, 3) = 35 orderings put one sample wholly first.
  EXPECT_NEAR(apart.ks.p, 2.0 / 35, 1e-15);
  TwoSampleResult none = two_sample_tests(a, {});
  EXPECT_TRUE(std::isnan(none.ks.statistic) && std::isnan(none.ks.p));
  EXPECT_EQ(sorted_values({3, NAN, 1}), (std::vector<float>{1, 3}));
}

}  // namespace
}  // namespace stats
