/*
 * Checks the steps of a sample's empirical distribution in percent, the half width of the band
 * around them and the largest gaps between two samples' steps, then how these reach the drawn
 * picture. Small tables whose answers can be worked by hand test edf_steps, dkw_half_width and
 * edf_gaps directly. The tests of the picture start from two_samples(), change an option or a
 * sample, and search the SVG text that plot() returns or the message of the Error it throws. No
 * state passes between tests, as each builds its own request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pdplot/command_line.h"
#include "plotting/plot.h"
#include "plotting/sample_marks.h"
#include "plotting/svg_plot.h"

namespace plotting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x and y are the corners of the path. Each finite value adds two corners at its x, the level
// before and the level after, between a start and an end corner: n finite values give 2 n + 2
// points, and none give an empty path. The shift is in percentage points.
struct StepCase {
  const char* why;
  std::vector<double> values;
  double shift;
  std::vector<double> x, y;
};

// The axis runs from 0 to 20 throughout. {12.5, 10} is sorted first, and each value rises 100 / 2
// = 50. Shifted by 60, the level 50 becomes 110 and is cut to 100. For {-4, 25} the path starts at
// -4 rather than 0 and ends at 25 rather than 20, its levels 0, 50 and 100 less 10 becoming 0 (cut
// from -10), 40 and 90.
const StepCase kSteps[] = {
    {"two values, unsorted",
     {12.5, 10},
     0,
     {0, 10, 10, 12.5, 12.5, 20},
     {0, 0, 50, 50, 100, 100}},
    {"a tie rises twice at one x",
     {3, 3, 9},
     0,
     {0, 3, 3, 3, 3, 9, 9, 20},
     {0, 0, 100.0 / 3, 100.0 / 3, 200.0 / 3, 200.0 / 3, 100, 100}},
    {"NaN and infinities are left out",
     {kNaN, 5, INFINITY},
     0,
     {0, 5, 5, 20},
     {0, 0, 100, 100}},
    {"a band's bound stays within 0 to 100",
     {5, 15},
     60,
     {0, 5, 5, 15, 15, 20},
     {60, 60, 100, 100, 100, 100}},
    {"values beyond the axis extend the steps",
     {-4, 25},
     -10,
     {-4, -4, -4, 25, 25, 25},
     {0, 0, 40, 40, 90, 90}},
    {"no finite value: no steps", {kNaN}, 0, {}, {}},
};

TEST(Edf, StepsOfASample) {
  for (const StepCase& c : kSteps) {
    Steps s = edf_steps(c.values, 0, 20, c.shift);
    EXPECT_EQ(s.x, c.x) << c.why;
    // Sizes are asserted, not just expected, because the loop below indexes c.y by the length of
    // s.y.
    ASSERT_EQ(s.y.size(), c.y.size()) << c.why;
    for (std::size_t i = 0; i < s.y.size(); ++i)
      EXPECT_NEAR(s.y[i], c.y[i], 1e-12) << c.why << " at " << i;
  }
}

// epsilon = sqrt(ln(2 / alpha) / (2 n)), alpha = 1 - band / 100.
TEST(Edf, DkwHalfWidth) {
  // A band of 95 gives alpha = 0.05, so 2 / alpha = 40, and n = 100 gives 2 n = 200. The factor
  // 100 turns the fraction into percentage points.
  EXPECT_NEAR(dkw_half_width(95, 100), 100 * std::sqrt(std::log(40.0) / 200),
              1e-12);
  // Worked apart from the formula: ln 40 = 3.689, over 200 is 0.01844, whose root is 0.1358.
  EXPECT_NEAR(dkw_half_width(95, 100), 13.581, 1e-3);
  EXPECT_NEAR(dkw_half_width(90, 50), 100 * std::sqrt(std::log(20.0) / 100),
              1e-12);
  EXPECT_GT(dkw_half_width(99, 100), dkw_half_width(95, 100));
}

// Both profiles have one hump of height 1 at x = 10 and a cumulative column rising evenly from 0
// at x = 0 to 100 at x = 20. The samples hold the same four values, so a test that needs a gap
// between them must move one.
PlotRequest two_samples() {
  PlotRequest r;
  for (const char* name : {"a", "b"}) {
    samples::NamedProfile p{name, std::string(name) + ".prob", {}, {}, {}};
    for (int i = 0; i <= 200; ++i) {
      double x = i * 0.1;
      p.profile.x.push_back(x);
      p.profile.density.push_back(std::exp(-(x - 10) * (x - 10)));
      p.profile.cumulative.push_back(x * 5);
    }
    r.profiles.push_back(p);
    samples::NamedSample s;
    s.name = name;
    s.label = name;
    s.pairs.value = {9, 10, 11, 12};
    s.pairs.error = {1, 1, 1, 1};
    r.samples.push_back(s);
  }
  r.options.picture.edf = true;
  return r;
}

// Each sample's steps are drawn on the percent axis, with its band where
// one is asked for, beside the profiles' cumulative curves or without
// them; the axis and its title stay when the curves are left out.
TEST(Edf, DrawnBesideOrInsteadOfTheCumulativeCurves) {
  PlotRequest r = two_samples();
  std::string svg = plot(r).svg;
  // The leading bracket and the closing tag pin the whole text, so the longer legend of a banded
  // picture would not match here.
  EXPECT_NE(svg.find(">EDF (steps)</text>"), std::string::npos);
  EXPECT_EQ(svg.find("fill-opacity=\"0.15\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"6 3\" d="), std::string::npos);
  r = two_samples();
  r.options.picture.band = 95;
  r.options.picture.cumulative = false;
  svg = plot(r).svg;
  EXPECT_NE(svg.find(">EDF (steps), 95 % DKW band</text>"), std::string::npos);
  std::size_t bands = 0;
  for (std::size_t at = svg.find("fill-opacity=\"0.15\"");
       at != std::string::npos; at = svg.find("fill-opacity=\"0.15\"", at + 1))
    ++bands;
  EXPECT_EQ(bands, 2u);
  EXPECT_EQ(svg.find("stroke-dasharray=\"6 3\" d="), std::string::npos);
  EXPECT_NE(svg.find(">Cumulative %</text>"), std::string::npos);
}

TEST(Edf, BandsAskedForWronglyAreRefused) {
  struct Refusal {
    std::vector<std::string> args;
    const char* message;
  };
  // Both ends are excluded: 100 would make alpha 0 and the half width infinite. NaN has a case of
  // its own because it compares false with every bound, so a check for values out of range alone
  // would let it through.
  const Refusal refusals[] = {
      {{"--cumulative", "--band", "100", "a.prob"},
       "--band needs a confidence in percent above 0 and below 100, not "
       "\"100\""},
      {{"--cumulative", "--band", "0", "a.prob"},
       "--band needs a confidence in percent above 0 and below 100, not "
       "\"0\""},
      {{"--cumulative", "--band", "nan", "a.prob"},
       "--band needs a confidence in percent above 0 and below 100, not "
       "\"nan\""},
  };
  for (const Refusal& r : refusals) {
    try {
      pdplot::parse_command_line(r.args);
      ADD_FAILURE() << r.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
  pdplot::CommandLine cl =
      pdplot::parse_command_line({"--cumulative", "--band", "95", "a"});
  EXPECT_TRUE(cl.settings.edf);
  EXPECT_EQ(cl.settings.band, 95);
  // A request built in code does not pass through the command line parser, so plot() has to refuse
  // the band itself.
  PlotRequest without = two_samples();
  without.options.picture.edf = false;
  without.options.picture.band = 95;
  try {
    plot(without);
    ADD_FAILURE() << "a band without steps";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "--band is for the samples' steps: give --cumulative too");
  }
}

// d and v are fractions of 1, while ks_low and ks_high are the levels in percent at the two ends
// of the D gap, which stands at ks_x.
struct GapCase {
  const char* why;
  std::vector<double> a, b;
  double d, v, ks_x, ks_low, ks_high;
};

// For {2, 3} against {1, 4}, b leads by 50 % at x = 1 and a leads by 50 % at x = 3: D is 0.5,
// placed at the earlier x, and V is 0.5 + 0.5 = 1. In the tied case both samples rise at 1, a to
// 2/3 and b to 1/3, so the gap is measured after both have risen.
const GapCase kGaps[] = {
    {"apart: D = V = 1", {1, 2}, {3, 4}, 1, 1, 2, 0, 100},
    {"a above b only", {1, 3}, {2, 4}, 0.5, 0.5, 1, 0, 50},
    {"each above the other: V = 2 D; D at the first x of a tie",
     {2, 3},
     {1, 4},
     0.5,
     1,
     1,
     0,
     50},
    {"ties between the samples rise together",
     {1, 1, 2},
     {1, 2, 2},
     1.0 / 3,
     1.0 / 3,
     1,
     100.0 / 3,
     200.0 / 3},
    {"one sample against itself: no gap", {4, 5, 6}, {6, 5, 4}, 0, 0, 4, 0, 0},
};

TEST(Edf, GapsOfTheKsAndKuiperStatistics) {
  for (const GapCase& c : kGaps) {
    EdfGaps g = edf_gaps(c.a, c.b);
    ASSERT_TRUE(g.found) << c.why;
    EXPECT_NEAR(g.d, c.d, 1e-12) << c.why;
    EXPECT_NEAR(g.v, c.v, 1e-12) << c.why;
    EXPECT_EQ(g.ks.x, c.ks_x) << c.why;
    EXPECT_NEAR(g.ks.low, c.ks_low, 1e-9) << c.why;
    EXPECT_NEAR(g.ks.high, c.ks_high, 1e-9) << c.why;
    // Kuiper's two gaps add up to V.
    EXPECT_NEAR(
        (g.a_above.high - g.a_above.low) + (g.b_above.high - g.b_above.low),
        100 * c.v, 1e-9)
        << c.why;
  }
  EXPECT_FALSE(edf_gaps({kNaN}, {1}).found);
}

TEST(Edf, MarkedGapsOfTwoSamples) {
  PlotRequest r = two_samples();
  // Every value of b now lies above a's largest, 12, where a has reached 100 % and b is still at
  // 0, so D and V are both 1.
  r.samples[1]->pairs.value = {13, 14, 15, 16};
  r.options.picture.mark_ks = true;
  std::string svg = plot(r).svg;
  EXPECT_NE(svg.find(">KS D = 1.000</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Kuiper V = 1.000</text>"), std::string::npos);
  EXPECT_NE(svg.find("<path stroke=\"#222222\" d=\"M"), std::string::npos);

  struct Refusal {
    void (*set)(PlotRequest&);
    const char* message;
  };
  const Refusal refusals[] = {
      {[](PlotRequest& q) { q.options.picture.edf = false; },
       "--mark ks is for the samples' steps: give --cumulative too"},
      {[](PlotRequest& q) { q.options.picture.stack = true; },
       "--mark ks marks two samples' steps in one panel: leave out --stack"},
      {[](PlotRequest& q) {
         q.profiles.pop_back();
         q.samples.pop_back();
       },
       "--mark ks compares two samples: give two profiles, each with its "
       "sample, not 1"},
  };
  for (const Refusal& refusal : refusals) {
    // A fresh request for each refusal, so that the one change made by set() is the only thing
    // wrong with it.
    PlotRequest q = two_samples();
    q.options.picture.mark_ks = true;
    refusal.set(q);
    try {
      plot(q);
      ADD_FAILURE() << refusal.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), refusal.message);
    }
  }
}

}  // namespace
}  // namespace plotting
