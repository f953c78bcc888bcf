#include "profiles/peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace profiles {
namespace {

struct Bump {
  double centre, sigma, weight;
};

// A density of normal bumps on 0..100 in 1000 steps, as a profile file would
// hold it.
Profile bumps(const std::vector<Bump>& list, std::size_t rows = 1000) {
  Profile p;
  p.name = "t.prob";
  for (std::size_t i = 0; i < rows; ++i) {
    double x = 100.0 * static_cast<double>(i) / static_cast<double>(rows);
    double d = 0;
    for (const Bump& b : list) {
      double z = (x - b.centre) / b.sigma;
      d += b.weight * std::exp(-0.5 * z * z) / (b.sigma * std::sqrt(2 * M_PI));
    }
    p.x.push_back(x);
    p.density.push_back(d);
    p.cumulative.push_back(0);
  }
  return p;
}

std::vector<double> peak_xs(const std::vector<Peak>& peaks) {
  std::vector<double> xs;
  for (const Peak& p : peaks) xs.push_back(p.x);
  return xs;
}

struct Case {
  const char* why;
  std::vector<Bump> bumps;
  PeakOptions options;
  std::vector<double> xs;
};

const Case kCases[] = {
    {"one bump", {{40, 3, 1}}, {}, {40}},
    {"two bumps in x order", {{70, 3, 0.5}, {30, 3, 0.5}}, {}, {30, 70}},
    {"a bump under the height bound drops out",
     {{30, 3, 0.97}, {70, 3, 0.03}},
     {},
     {30}},
    {"a lower height bound keeps it",
     {{30, 3, 0.97}, {70, 3, 0.03}},
     {0.01, -1},
     {30, 70}},
    {"of two bumps closer than the gap the higher stays",
     {{50, 0.3, 0.4}, {51.5, 0.3, 0.6}},
     {0.05, 2},
     {51.5}},
    {"the default gap (1 % of the range) keeps both",
     {{50, 0.3, 0.4}, {51.5, 0.3, 0.6}},
     {},
     {50, 51.5}},
    {"a maximum at the edge of the range is no peak",
     {{-5, 3, 1}, {60, 3, 1}},
     {},
     {60}},
};

TEST(FindPeaks, PlacesAndFilters) {
  for (const Case& c : kCases) {
    EXPECT_EQ(peak_xs(find_peaks(bumps(c.bumps), c.options)), c.xs) << c.why;
  }
}

TEST(FindPeaks, SharesSplitTheMassAtTheMinimumBetween) {
  Profile p = bumps({{25, 4, 0.25}, {75, 4, 0.75}});
  std::vector<Peak> peaks = find_peaks(p, {});
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_NEAR(peaks[0].share, 0.25, 1e-6);
  EXPECT_NEAR(peaks[1].share, 0.75, 1e-6);
  EXPECT_EQ(peaks[0].first_row, 0u);
  EXPECT_EQ(peaks[0].end_row, peaks[1].first_row);
  EXPECT_EQ(peaks[1].end_row, p.x.size());
  EXPECT_NEAR(p.x[peaks[1].first_row], 50, 2);
  EXPECT_DOUBLE_EQ(peaks[0].density, p.density[peaks[0].row]);
}

TEST(FindPeaks, PlateauPeaksAtItsFirstRow) {
  Profile p;
  p.x = {0, 1, 2, 3, 4, 5};
  p.density = {0, 1, 2, 2, 1, 0};
  p.cumulative.assign(6, 0);
  std::vector<Peak> peaks = find_peaks(p, {});
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].row, 2u);
  EXPECT_DOUBLE_EQ(peaks[0].share, 6.0);  // densities summed times dx = 1
}

TEST(FindPeaks, NoneInProfilesWithoutFiniteDensities) {
  Profile nan = bumps({{50, 3, 1}});
  nan.density[500] = std::numeric_limits<double>::quiet_NaN();
  Profile inf = bumps({{50, 3, 1}});
  inf.density[10] = std::numeric_limits<double>::infinity();
  Profile flat = bumps({});
  Profile tiny = bumps({{50, 3, 1}}, 2);
  for (const Profile* p : {&nan, &inf, &flat, &tiny}) {
    EXPECT_TRUE(find_peaks(*p, {}).empty());
  }
}

TEST(GridStep, SpanOverIntervals) {
  Profile p;
  p.x = {0, 0.00976562, 0.0195312, 19.9902};
  EXPECT_DOUBLE_EQ(grid_step(p), 19.9902 / 3);
  p.x = {5};
  EXPECT_EQ(grid_step(p), 0);
}

}  // namespace
}  // namespace profiles
