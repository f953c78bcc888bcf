// A peak's x at the maximum of its sample's exact density: against a dense
// scan of the mixture in double (done once, beside the test), from grids
// coarse and fine; none where the sample cannot have made the profile.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "profiles/peaks.h"

namespace profiles {
namespace {

struct Pairs {
  std::vector<float> value, error;
  PeakSample sample() const { return {value, error}; }
};

// The pairs' profile as pdprofile writes it: each pair's curve (negative
// for a negative error) summed in single precision at each grid point.
Profile profile_of(const Pairs& pairs, double low, double step, int rows) {
  Profile p;
  p.name = "s.prob";
  for (int i = 0; i < rows; ++i) {
    double x = low + step * i;
    float d = 0;
    for (std::size_t k = 0; k < pairs.value.size(); ++k) {
      float z = (static_cast<float>(x) - pairs.value[k]) / pairs.error[k];
      d += std::exp(-0.5f * z * z) / pairs.error[k];
    }
    p.x.push_back(x);
    p.density.push_back(d);
    p.cumulative.push_back(0);
  }
  return p;
}

TEST(PeakRefine, TheExactMaximumFromTheGridsPeak) {
  const struct {
    const char* why;
    Pairs pairs;
    double low, step;
    int rows;
    double exact;  // the scan's maximum, to the places given
  } cases[] = {
      {"two pairs on a grid of 1: the grid says 12",
       {{10, 12.5}, {2, 1.5}},
       0,
       1,
       31,
       11.953},
      {"a negative error's curve pushes the top away",
       {{10, 11}, {1, -2}},
       0,
       0.5,
       41,
       9.879},
      {"three young grains on a 2.5 Ma grid",
       {{300, 310, 305}, {5, 4, 3}},
       0,
       2.5,
       401,
       305.348},
      {"a grid finer than 0.01: to a tenth of its step",
       {{0.0505f, 0.0512f}, {0.002f, 0.001f}},
       0.04,
       0.0001,
       201,
       0.05113},
  };
  for (const auto& c : cases) {
    Profile p = profile_of(c.pairs, c.low, c.step, c.rows);
    std::vector<Peak> peaks = find_peaks(p, {.min_pairs = 0}, c.pairs.sample());
    ASSERT_EQ(peaks.size(), 1u) << c.why;
    std::optional<double> x = exact_peak_x(c.pairs.sample(), p, peaks[0].row);
    ASSERT_TRUE(x) << c.why;
    EXPECT_DOUBLE_EQ(*x, c.exact) << c.why << ": the grid's x " << peaks[0].x;
    EXPECT_LE(std::fabs(*x - peaks[0].x), c.step) << c.why;
  }
}

TEST(PeakRefine, NoneWhereTheSampleHasNoMaximumNearby) {
  Pairs made{{10, 12.5}, {2, 1.5}};
  Profile p = profile_of(made, 0, 1, 31);
  Pairs other{{25}, {1}};
  EXPECT_FALSE(exact_peak_x(other.sample(), p, 12))
      << "its slope rises over every step from the grid's peak";
  EXPECT_FALSE(exact_peak_x(made.sample(), p, 0)) << "the first row";
  EXPECT_FALSE(exact_peak_x(made.sample(), p, 30)) << "the last row";
}

}  // namespace
}  // namespace profiles
