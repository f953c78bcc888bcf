#include "profiles/peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace profiles {
namespace {

struct Bump {
  double centre, sigma, weight;
};

// A density of normal bumps on 0..span in `rows` steps, as a profile file
// would hold it.
Profile bumps(const std::vector<Bump>& list, std::size_t rows = 1000,
              double span = 100) {
  Profile p;
  p.name = "t.prob";
  for (std::size_t i = 0; i < rows; ++i) {
    double x = span * static_cast<double>(i) / static_cast<double>(rows);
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

std::size_t local_maxima_count(const Profile& p) {
  std::size_t count = 0;
  for (std::size_t i = 1; i + 1 < p.density.size(); ++i)
    count += p.density[i] > p.density[i - 1] && p.density[i] > p.density[i + 1];
  return count;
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
     {.min_height = 0.01},
     {30, 70}},
    {"of two bumps closer than the gap the higher stays",
     {{50, 0.3, 0.4}, {51.5, 0.3, 0.6}},
     {.min_gap = 2},
     {51.5}},
    {"by default bumps apart by a dip are both kept however close",
     {{50, 0.3, 0.4}, {51.5, 0.3, 0.6}},
     {},
     {50, 51.5}},
    {"a shoulder rising 1 % from the flank is no peak of its own",
     {{40, 3, 1}, {46, 1, 0.08}},
     {},
     {40}},
    {"a prominence of 0 keeps it",
     {{40, 3, 1}, {46, 1, 0.08}},
     {.min_prominence = 0},
     {40, 45.4}},
    // It rises 3 % of the highest density, 11 % of its own.
    {"a low bump on a flank stands by its own height",
     {{30, 3, 0.9}, {38, 1.5, 0.1}},
     {},
     {30, 37.7}},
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

// Two populations 10 apart are two peaks over 0..100 and over 0..4500 alike
// (a spacing of 1 % of the range once made them one).
TEST(FindPeaks, TheDefaultsDoNotDependOnTheRange) {
  EXPECT_EQ(peak_xs(find_peaks(bumps({{40, 2, 0.5}, {50, 2, 0.5}}), {})),
            (std::vector<double>{40, 50}));
  Profile wide = bumps({{1000, 2, 0.5}, {1010, 2, 0.5}}, 9000, 4500);
  EXPECT_EQ(peak_xs(find_peaks(wide, {})), (std::vector<double>{1000, 1010}));
}

// Five grains of one population at 30, and two single grains of small
// errors whose spikes stand higher, beyond the population's 2 errors.
struct Grains {
  std::vector<float> value{30, 30, 30, 30, 30, 40, 60};
  std::vector<float> error{3, 3, 3, 3, 3, 0.3f, 0.5f};
  PeakSample sample() const { return {value, error}; }
  Profile profile() const {
    std::vector<Bump> list;
    for (std::size_t k = 0; k < value.size(); ++k)
      list.push_back({value[k], error[k], 1.0 / value.size()});
    return bumps(list);
  }
};

TEST(FindPeaks, PeaksHeldByTooFewPairsGiveTheirMassToTheOthers) {
  Grains g;
  Profile p = g.profile();
  EXPECT_EQ(peak_xs(find_peaks(p, {})), (std::vector<double>{30, 40, 60}));

  std::vector<Peak> peaks = find_peaks(p, {}, g.sample());
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].x, 30);
  EXPECT_EQ(peaks[0].pairs, 5);
  std::vector<double> mass = row_masses(p);
  EXPECT_NEAR(peaks[0].share, std::accumulate(mass.begin(), mass.end(), 0.0),
              1e-12);

  // min_pairs 0 keeps every peak, and still counts their pairs.
  peaks = find_peaks(p, {.min_pairs = 0}, g.sample());
  std::vector<int> pairs;
  for (const Peak& q : peaks) pairs.push_back(q.pairs.value_or(-1));
  EXPECT_EQ(pairs, (std::vector<int>{5, 1, 1}));
  EXPECT_FALSE(find_peaks(p, {})[0].pairs.has_value());
}

// A maximum held by too few pairs is no higher ground either: the one at
// x = 1 rises 2.5 % above the col towards x = 3, and stands when x = 3 is
// a single grain's.
TEST(FindPeaks, ProminenceIsMeasuredAgainstPeaksHeldByEnoughPairs) {
  Profile p;
  p.x = {0, 1, 2, 3, 4, 5, 6};
  p.density = {0, 2, 1.95, 3, 0.5, 1, 0};
  p.cumulative.assign(7, 0);
  std::vector<float> value{1, 1, 1, 3, 5, 5, 5};
  std::vector<float> error(7, 0.1f);
  std::vector<Peak> bare = find_peaks(p, {});
  std::vector<Peak> held = find_peaks(p, {}, PeakSample{value, error});
  EXPECT_EQ(peak_xs(bare), (std::vector<double>{3, 5}));
  EXPECT_EQ(peak_xs(held), (std::vector<double>{1, 5}));
  for (const auto* peaks : {&bare, &held}) {
    ASSERT_EQ(peaks->size(), 2u);
    EXPECT_DOUBLE_EQ((*peaks)[0].share, 6.95);
    EXPECT_DOUBLE_EQ((*peaks)[1].share, 1.5);
  }
}

// A maximum left out (here by height) goes with the peak it is joined to by
// the higher col; the deepest dip between kept peaks parts them.
TEST(FindPeaks, ALeftOutMaximumJoinsTheNearerHighGround) {
  struct Merge {
    Bump left_out;
    double share_30, share_70;
  } merges[] = {{{42, 1, 0.02}, 0.62, 0.3}, {{60, 1, 0.02}, 0.6, 0.32}};
  for (const Merge& m : merges) {
    Profile p = bumps({{30, 3, 0.6}, m.left_out, {70, 3, 0.3}});
    PeakOptions options{.min_height = 0.2};
    ASSERT_EQ(local_maxima_count(p), 3u);
    std::vector<Peak> peaks = find_peaks(p, options);
    ASSERT_EQ(peak_xs(peaks), (std::vector<double>{30, 70}));
    EXPECT_NEAR(peaks[0].share, m.share_30, 1e-4) << m.left_out.centre;
    EXPECT_NEAR(peaks[1].share, m.share_70, 1e-4) << m.left_out.centre;
  }
}

// Over random mixtures, and every combination of the rules, the peaks
// found meet each rule and their shares tile the profile: the row ranges
// follow each other from the first row to the last, and the shares add up
// to the profile's mass.
TEST(FindPeaks, SharesAddUpToTheMassUnderEveryRule) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> centre(2, 98), sigma(0.2, 6),
      weight(0.05, 1);
  std::uniform_int_distribution<int> count(1, 9);
  int profiles_with_peaks = 0, dropped = 0;
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Bump> list;
    std::vector<float> value, error;
    for (int k = count(random); k > 0; --k) {
      Bump b{centre(random), sigma(random), weight(random)};
      list.push_back(b);
      // A population of several grains or a single one.
      for (int grain = trial % 3 == 0 ? 1 : count(random); grain > 0; --grain) {
        value.push_back(static_cast<float>(b.centre));
        error.push_back(static_cast<float>(b.sigma));
      }
    }
    Profile p = bumps(list);
    std::vector<double> mass = row_masses(p);
    double total = std::accumulate(mass.begin(), mass.end(), 0.0);
    double highest = *std::max_element(p.density.begin(), p.density.end());
    PeakSample sample{value, error};
    for (double height : {0.0, 0.05, 0.3})
      for (double prominence : {0.0, 0.05, 0.5})
        for (double gap : {0.0, 5.0, 30.0})
          for (int pairs : {0, 3, 10})
            for (bool with_sample : {false, true}) {
              PeakOptions o{height, prominence, gap, pairs};
              std::vector<Peak> peaks =
                  with_sample ? find_peaks(p, o, sample) : find_peaks(p, o);
              if (peaks.empty()) continue;
              ++profiles_with_peaks;
              dropped += local_maxima_count(p) > peaks.size();
              double sum = 0;
              std::size_t next = 0;
              for (std::size_t k = 0; k < peaks.size(); ++k) {
                const Peak& q = peaks[k];
                EXPECT_EQ(q.first_row, next);
                EXPECT_LE(q.first_row, q.row);
                EXPECT_LT(q.row, q.end_row);
                next = q.end_row;
                sum += q.share;
                EXPECT_GE(q.density, height * highest);
                if (with_sample) {
                  EXPECT_GE(*q.pairs, pairs);
                }
                if (k > 0) {
                  EXPECT_GE(q.x - peaks[k - 1].x, gap);
                }
              }
              EXPECT_EQ(next, p.x.size());
              EXPECT_NEAR(sum, total, 1e-12)
                  << "trial " << trial << " height " << height << " prominence "
                  << prominence << " gap " << gap << " pairs " << pairs
                  << " sample " << with_sample;
            }
  }
  // The table holds the cases that matter: peaks found and peaks left out.
  EXPECT_GT(profiles_with_peaks, 1000);
  EXPECT_GT(dropped, 500);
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
