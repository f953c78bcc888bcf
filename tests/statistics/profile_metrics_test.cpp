/*
 * Checks the similarity, likeness and squared correlation that profile_metrics gives for pairs of
 * profiles. Small made-up profiles go through on_grid into a ProfileSet, and the matrices that
 * come back are compared with values worked by hand or by a plain loop. With masses of density
 * times row width, the similarity is the sum of sqrt(f g) and the likeness 1 minus half the sum of
 * |f - g|. The masses are not scaled to sum to 1 first.
 */
#include "statistics/profile_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace statistics {
namespace {

// Profiles on the grid 0, 1, ..., with the given densities (dx = 1, so the
// masses are the densities).
ProfileSet on_grid(const std::vector<std::vector<double>>& densities) {
  ProfileSet set;
  for (const auto& d : densities) {
    profiles::Profile p;
    for (std::size_t i = 0; i < d.size(); ++i)
      p.x.push_back(static_cast<double>(i));
    p.density = d;
    p.cumulative.assign(d.size(), 0);
    set.profiles.push_back(p);
    set.names.push_back("s");
  }
  // The widths take their count from the first profile, so the inner vectors must have equal
  // lengths and the outer one must not be empty.
  set.row_width.assign(densities.front().size(), 1);
  return set;
}

struct Case {
  const char* why;
  std::vector<double> f, g;
  double similarity, likeness, r2;
};

// Disjoint profiles have an r2 of 1 because one is high just where the other is low: a correlation
// of -1, squared. For the half overlapping ones the products of the deviations cancel, hence 0.
const Case kCases[] = {
    {"identical", {0.25, 0.5, 0.25, 0}, {0.25, 0.5, 0.25, 0}, 1, 1, 1},
    {"disjoint", {0.5, 0.5, 0, 0}, {0, 0, 0.5, 0.5}, 0, 0, 1},
    {"half overlapping", {0.5, 0.5, 0, 0}, {0, 0.5, 0.5, 0}, 0.5, 0.5, 0},
    // sqrt(0.64 * 0.16) + sqrt(0.36 * 0.84) = 0.32 + 0.5499..., and
    // |0.64 - 0.16| = |0.36 - 0.84| = 0.48.
    {"unequal",
     {0.64, 0.36},
     {0.16, 0.84},
     0.32 + std::sqrt(0.36 * 0.84),
     0.52,
     1},
};

TEST(ProfileMetrics, KnownAnswers) {
  for (const Case& c : kCases) {
    ProfileMetrics m = profile_metrics(on_grid({c.f, c.g}));
    EXPECT_NEAR(m.similarity(0, 1), c.similarity, 1e-15) << c.why;
    EXPECT_NEAR(m.likeness(0, 1), c.likeness, 1e-15) << c.why;
    EXPECT_NEAR(m.r2(0, 1), c.r2, 1e-15) << c.why;
    EXPECT_EQ(m.similarity(0, 1), m.similarity(1, 0)) << c.why;
    EXPECT_EQ(m.likeness(1, 1), 1) << c.why;
  }
}

TEST(ProfileMetrics, MassesUseTheGridStep) {
  ProfileSet set = on_grid({{0.125, 0.25, 0.125}, {0.125, 0.25, 0.125}});
  // With width 2 the masses are 0.25, 0.5, 0.25 and sum to 1; from the densities alone the
  // similarity would be 0.5.
  set.row_width.assign(3, 2);
  ProfileMetrics m = profile_metrics(set);
  EXPECT_DOUBLE_EQ(m.similarity(0, 1), 1);
  EXPECT_DOUBLE_EQ(m.likeness(0, 1), 1);
}

TEST(ProfileMetrics, ConstantDensitiesHaveNoCorrelation) {
  ProfileMetrics m =
      profile_metrics(on_grid({{0.5, 0.5}, {0.2, 0.8}, {0.1, 0.9}}));
  // A flat profile has no variance, so its correlation is 0/0, even with itself; the NaN must not
  // spread to the pair 1, 2.
  EXPECT_TRUE(std::isnan(m.r2(0, 1)));
  EXPECT_TRUE(std::isnan(m.r2(0, 0)));
  EXPECT_DOUBLE_EQ(m.r2(1, 2), 1);
}

TEST(ProfileMetrics, ManyProfilesAgreeWithThePlainSums) {
  // Enough rows for several slices of the blocked sums.
  std::vector<std::vector<double>> d(5, std::vector<double>(1500));
  for (std::size_t p = 0; p < d.size(); ++p)
    for (std::size_t i = 0; i < d[p].size(); ++i)
      d[p][i] = 1e-3 * (1 + std::sin(0.01 * static_cast<double>(i * (p + 1))));
  ProfileMetrics m = profile_metrics(on_grid(d));
  for (std::size_t a = 0; a < d.size(); ++a) {
    for (std::size_t b = 0; b < d.size(); ++b) {
      double sim = 0, diff = 0;
      for (std::size_t i = 0; i < d[a].size(); ++i) {
        sim += std::sqrt(d[a][i] * d[b][i]);
        diff += std::fabs(d[a][i] - d[b][i]);
      }
      auto ia = static_cast<Eigen::Index>(a), ib = static_cast<Eigen::Index>(b);
      EXPECT_NEAR(m.similarity(ia, ib), sim, 1e-12);
      EXPECT_NEAR(m.likeness(ia, ib), 1 - diff / 2, 1e-12);
    }
  }
}

}  // namespace
}  // namespace statistics
