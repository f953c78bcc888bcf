// The KDEs of pdstats kde against independent computations: Botev's
// bandwidth against a second implementation
// (tests/statistics/botev_reference.py, numpy and scipy), Abramson's widths
// against their formula summed in double precision, the rows of a fixed KDE
// against pdprofile's own profile rows, and the record read back into the very
// same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "profiles/profile_file.h"
#include "samples/kde_botev.h"
#include "samples/kde_file.h"
#include "samples/sample_file.h"
#include "scratch_folder.h"
#include "suite/error.h"

namespace statistics {
namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

// Runs the program inside the scratch folder, so file names in argv and in the input are relative
// to it.
RunResult run_in(const ScratchFolder& folder, std::vector<std::string> argv,
                 const std::string& input = "") {
  test_support::ChildSetup setup;
  setup.argv = std::move(argv);
  setup.folder = folder.path();
  setup.input = input;
  return test_support::run_program(setup);
}

// args is a copy, so putting the program in front leaves the caller's list alone.
RunResult pdstats(const ScratchFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), PDSTATS_EXE);
  return run_in(folder, args);
}

// A sample file of the values, each with the error given.
std::string sample_text(const std::vector<float>& values, float error = 1) {
  // Nine significant digits are enough to bring each float back unchanged, so the sample read from
  // the file equals the vector it was written from.
  std::string text;
  char line[64];
  for (float v : values) {
    std::snprintf(line, sizeof line, "%.9g %.9g\n", v, error);
    text += line;
  }
  return text;
}

// Each call draws on from the shared generator, so the order of the calls is part of what makes a
// sample repeatable.
std::vector<float> normal(std::mt19937_64& rng, std::size_t n, double mean,
                          double sd) {
  std::normal_distribution<double> d(mean, sd);
  std::vector<float> v(n);
  for (float& x : v) x = static_cast<float>(d(rng));
  return v;
}

// Samples of every shape the bandwidth meets: n from 2 to 10^6, several
// modes, heavy tails, skew and ties.
struct Shape {
  // Also the name of the sample's file in the scratch folder, so no two shapes may share one.
  const char* name;
  std::vector<float> values;
};

// One seed feeds the random shapes in turn: a new draw put in the middle changes the samples after
// it.
std::vector<Shape> shapes() {
  std::mt19937_64 rng(20100);
  std::vector<Shape> out;
  out.push_back({"two", {10.0f, 12.5f}});
  out.push_back({"three", {3.0f, 4.0f, 9.0f}});
  out.push_back({"ten", normal(rng, 10, 50, 5)});
  out.push_back({"thirty", normal(rng, 30, 50, 5)});
  out.push_back({"normal_1000", normal(rng, 1000, 100, 15)});
  std::vector<float> bimodal = normal(rng, 300, 300, 20);
  for (float v : normal(rng, 200, 1100, 60)) bimodal.push_back(v);
  out.push_back({"bimodal_500", bimodal});
  // Four groups of 60, 90, 100 and 50 grains, 300 in all, each wider than the one before.
  std::vector<float> zircons;
  for (auto [mean, sd, n] : {std::tuple{95.0, 4.0, 60},
                             {420.0, 15.0, 90},
                             {1050.0, 40.0, 100},
                             {1800.0, 50.0, 50}}) {
    for (float v : normal(rng, static_cast<std::size_t>(n), mean, sd))
      zircons.push_back(v);
  }
  out.push_back({"four_modes_300", zircons});
  std::cauchy_distribution<double> cauchy(50, 5);
  std::vector<float> heavy(400);
  for (float& v : heavy) v = static_cast<float>(cauchy(rng));
  out.push_back({"cauchy_400", heavy});
  std::lognormal_distribution<double> lognormal(5, 0.8);
  std::vector<float> skewed(5000);
  for (float& v : skewed) v = static_cast<float>(lognormal(rng));
  out.push_back({"lognormal_5000", skewed});
  // Rounding 2000 draws to whole numbers leaves far fewer distinct values than grains, which tells
  // the count of distinct values from the count of grains.
  std::vector<float> ties = normal(rng, 2000, 50, 10);
  for (float& v : ties) v = std::round(v);
  out.push_back({"rounded_2000", ties});
  out.push_back({"ties_and_one_apart", {7, 7, 7, 7, 8}});
  std::uniform_real_distribution<double> uniform(0, 4000);
  std::vector<float> flat(100000);
  for (float& v : flat) v = static_cast<float>(uniform(rng));
  out.push_back({"uniform_100000", flat});
  out.push_back({"normal_1000000", normal(rng, 1000000, 0, 1)});
  return out;
}

// Debian's python3, which its numpy and scipy packages go with, or any.
std::string python_with_scipy() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    RunResult r = test_support::run_program(
        {python, "-c", "import numpy, scipy.fft, scipy.optimize"});
    // Status 0 means that the imports worked, not merely that a python was there. If neither try
    // succeeds the result is empty and the test is skipped.
    if (r.status == 0) return python;
  }
  return "";
}

// The reference runs once over all the sample files and prints three numbers for each, in the
// order of its arguments. The second loop must therefore go through the shapes in the same order
// as the first.
TEST(Botev, MatchesASecondImplementation) {
  std::string python = python_with_scipy();
  if (python.empty()) {
    GTEST_SKIP() << "no python3 with numpy and scipy (stats/ci_setup.sh "
                    "installs python3-numpy and python3-scipy)";
  }
  ScratchFolder folder;
  std::vector<Shape> all = shapes();
  std::vector<std::string> argv{python, STATS_TEST_DIR "/botev_reference.py"};
  for (const Shape& s : all) {
    folder.write(s.name, sample_text(s.values));
    argv.push_back(folder.file(s.name));
  }
  RunResult theirs = test_support::run_program(argv, "", 300);
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  std::istringstream lines(theirs.out);
  int roots = 0;
  for (const Shape& s : all) {
    double bandwidth = 0;
    int root = 0;
    std::size_t distinct = 0;
    // An ASSERT, because a number missing here would shift the ones read for the shapes after it.
    ASSERT_TRUE(lines >> bandwidth >> root >> distinct) << s.name;
    // The very floats the suite reads.
    samples::SamplePairs pairs = samples::read_sample_file(folder.file(s.name));
    auto ours = samples::botev_bandwidth(pairs.value);
    ASSERT_TRUE(ours) << s.name;
    EXPECT_EQ(ours->root, root == 1) << s.name;
    EXPECT_EQ(ours->distinct, distinct) << s.name;
    // The tolerance is relative: the bandwidths run over very different scales from shape to
    // shape.
    EXPECT_NEAR(ours->bandwidth, bandwidth, 1e-9 * bandwidth) << s.name;
    roots += root;
  }
  // Both branches are met: small samples have no root.
  EXPECT_GT(roots, 0);
  EXPECT_LT(roots, static_cast<int>(all.size()));
}

// A sample whose values are all equal, one grain included, gives no result at all. A sample with
// spread but no root still gives a bandwidth, with root false.
TEST(Botev, NoSpreadHasNoBandwidthAndNoRootGivesThePlugIn) {
  EXPECT_FALSE(samples::botev_bandwidth({5.0f}));
  EXPECT_FALSE(samples::botev_bandwidth({5.0f, 5.0f, 5.0f}));
  // Two grains: no root; t = 0.28 * 2^(-2/5) on the widened range 1.2 * 2.5.
  auto two = samples::botev_bandwidth({10.0f, 12.5f});
  ASSERT_TRUE(two);
  EXPECT_FALSE(two->root);
  EXPECT_NEAR(two->bandwidth, std::sqrt(0.28 * std::pow(2.0, -0.4)) * 3.0,
              1e-12);
}

TEST(Abramson, WidthsFollowTheSquareRootLaw) {
  std::mt19937_64 rng(1983);
  // 200 grains close around 300 and 100 spread around 1100, so the pilot is high in one group and
  // low in the other and the widths fall on both sides of h.
  std::vector<float> values = normal(rng, 200, 300, 20);
  for (float v : normal(rng, 100, 1100, 60)) values.push_back(v);
  const float h = 25;
  samples::AbramsonWidths widths = samples::abramson_widths(values, h);
  // The pilot at each grain, every kernel summed in double precision.
  const double n = static_cast<double>(values.size());
  // Starts at zero, which the sums below rely on.
  std::vector<double> f(values.size());
  double log_sum = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    for (float v : values) {
      // One value is widened before the subtraction, so the difference is taken in double and not
      // rounded to a float.
      double z = (double{values[j]} - v) / h;
      f[j] += std::exp(-z * z / 2) / (h * std::sqrt(2 * std::numbers::pi));
    }
    f[j] /= n;
    log_sum += std::log(f[j]);
  }
  // The geometric mean by way of logarithms. The product itself would underflow: each density is
  // at most about 0.016, and there are 300 of them.
  double g = std::exp(log_sum / n);
  EXPECT_NEAR(widths.geometric_mean, g, 1e-4 * g);
  ASSERT_EQ(widths.width.size(), values.size());
  double least = 1e300, most = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    // A grain whose pilot density is a quarter of the geometric mean gets twice the width h, and
    // one at four times the mean gets half of it.
    double want = h * std::sqrt(g / f[j]);
    EXPECT_NEAR(widths.width[j], want, 1e-4 * want) << j;
    least = std::min(least, want);
    most = std::max(most, want);
  }
  // Narrow in the dense mode, wide in the sparse one.
  EXPECT_LT(least, h);
  EXPECT_GT(most, h);
  // Without spread every grain is where the pilot is: every width is h.
  EXPECT_EQ(samples::abramson_widths({3, 3, 3}, h).width,
            (std::vector<float>{h, h, h}));
}

// pdprofile's profile of a sample over LOW..HIGH, as its bytes.
std::string pdprofile_rows(const ScratchFolder& folder, const std::string& name,
                           const std::string& low, const std::string& high) {
  // pdprofile takes its answers from standard input, one to a line, and stop ends it. The rows are
  // then in the file named after the sample with .prob added.
  RunResult r = run_in(folder, {PDPROFILE_EXE},
                       name + "\n" + low + "\n" + high + "\nstop\n");
  EXPECT_EQ(r.status, 0) << r.err;
  return folder.read(name + ".prob");
}

// A profile sums one kernel per grain, as wide as that grain's error. With each error set to h it
// is the fixed KDE of bandwidth h, so the two files must agree byte for byte on the same grid.
TEST(FixedKde, RowsAreTheProfileRowsWithEveryErrorTheBandwidth) {
  // Bandwidth and bounds stay text so that both programs get the same digits and turn them into
  // floats themselves.
  struct Case {
    std::vector<float> values;
    const char* bandwidth;
    const char* low;
    const char* high;
  };
  // The ranges go from less than 1 to nearly 10000 wide, some with ends that have no exact float.
  // The last case has a single grain, which a fixed bandwidth allows.
  const Case cases[] = {
      {{10.0f, 12.5f, 3.0f, 7.25f}, "1.5", "0", "20"},
      {{95, 420, 433, 1050, 1800, 2710}, "10", "0", "4000"},
      {{-1.5f, 0.25f, 2}, "0.3", "-5", "5"},
      {{0.2f, 0.35f, 0.5f}, "0.01", "0.1", "0.7"},
      {{150, 900, 9000}, "80", "100", "10000"},
      {{5.5f, 9, 12, 26}, "2", "3.14159", "27.1828"},
      {{1.2f, 1.5f, 2}, "0.05", "1.11111", "2.22222"},
      {{50}, "7", "0", "400.5"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    // The same text goes to --bandwidth below, so the error in the file and the bandwidth are one
    // and the same float.
    float h = std::stof(c.bandwidth);
    folder.write("s", sample_text(c.values, h));
    std::string profile = pdprofile_rows(folder, "s", c.low, c.high);
    std::string range = std::string(c.low) + ":" + c.high;
    // The grid is asked for in two ways, once found from the profile's columns alone and once with
    // the range given and checked against them. Both must lead to the same rows.
    for (std::vector<std::string> grid :
         {std::vector<std::string>{"--grid-of", "s.prob"},
          {"--grid-of", "s.prob", "--range", range}}) {
      std::vector<std::string> args{"kde", "s", "--bandwidth", c.bandwidth};
      args.insert(args.end(), grid.begin(), grid.end());
      RunResult r = pdstats(folder, args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(folder.read("s.kde") == profile)
          << range << " " << grid.size();
    }
  }
}

// The command writes s.kde and its record. The rows are then computed anew from only the sample
// and the settings read back, and their text must be the file again.
TEST(KdeRecord, MakesTheVeryRowsAgain) {
  std::mt19937_64 rng(7);
  std::vector<float> values = normal(rng, 150, 400, 50);
  for (float v : normal(rng, 50, 900, 20)) values.push_back(v);
  // The first four entries vary how the widths are found. The last two vary the grid and leave the
  // method to its default.
  for (std::vector<std::string> method : {std::vector<std::string>{"--botev"},
                                          {"--bandwidth", "12.5"},
                                          {"--adaptive"},
                                          {"--adaptive", "--log"},
                                          {"--step", "0.5"},
                                          {"--points", "777"}}) {
    // A fresh folder for each method, so no file of an earlier one can be read by mistake.
    ScratchFolder folder;
    folder.write("s", sample_text(values));
    std::vector<std::string> args{"kde", "s", "--range", "100:1500"};
    args.insert(args.end(), method.begin(), method.end());
    RunResult r = pdstats(folder, args);
    ASSERT_EQ(r.status, 0) << method[0] << r.err;
    samples::KdeSettings settings =
        samples::read_kde_settings(folder.file("s.kde"));
    samples::SamplePairs pairs = samples::read_sample_file(folder.file("s"));
    samples::KdeRows rows = samples::kde_rows(pairs, settings);
    EXPECT_TRUE(samples::kde_text(rows) == folder.read("s.kde")) << method[0];
    // The sample is checked against its KDE as against a profile.
    profiles::Profile kde = profiles::read_profile(folder.file("s.kde"));
    EXPECT_NO_THROW(samples::check_sample_of_kde(pairs, "s", kde));
    // One grain of 200 moves by 20 while the count stays the same, and that alone must be refused.
    // The rows were made from pairs above, so the change has to come after them.
    pairs.value[3] += 20;
    EXPECT_THROW(samples::check_sample_of_kde(pairs, "s", kde), suite::Error)
        << method[0];
    // Now the count is off too, 199 values against the 200 of the KDE.
    pairs.value.pop_back();
    EXPECT_THROW(samples::check_sample_of_kde(pairs, "s", kde), suite::Error);
  }
}

TEST(KdeGrid, StepsPointsAndEnds) {
  struct Case {
    samples::KdeGrid grid;
    std::vector<float> x;
    float dx;
  };
  using Kind = samples::KdeGrid::Kind;
  // Five points over 0 to 10 make four steps of 2.5, both ends included. A step of 3 over the same
  // range stops at 9, since the next point, 12, would lie beyond HIGH.
  const Case cases[] = {
      {{Kind::Points, 0, 10, 0, 5}, {0, 2.5f, 5, 7.5f, 10}, 2.5f},
      {{Kind::Step, 0, 1, 0.25, 0}, {0, 0.25f, 0.5f, 0.75f, 1}, 0.25f},
      // A decimal step keeps HIGH though 0.3 is no float.
      {{Kind::Step, 0, 0.9, 0.3, 0}, {0, 0.3f, 0.6f, 0.9f}, 0.3f},
      {{Kind::Step, 0, 10, 3, 0}, {0, 3, 6, 9}, 3},
      {{Kind::Step, -2, 2, 4, 0}, {-2, 2}, 4},
  };
  for (const Case& c : cases) {
    // The x values are compared exactly, so each must be the float nearest its decimal, with no
    // error gathered from adding steps.
    engine::Grid grid = samples::kde_grid(c.grid);
    EXPECT_EQ(grid.x, c.x) << c.grid.high;
    EXPECT_EQ(grid.dx, c.dx) << c.grid.high;
  }
  // A step of 2 over a range of 1 would leave the single point 0, and a range from 1 to 1 has no
  // width; both are refused.
  EXPECT_THROW(samples::kde_grid({Kind::Step, 0, 1, 2, 0}), suite::Error);
  EXPECT_THROW(samples::kde_grid({Kind::Points, 1, 1, 0, 10}), suite::Error);
}

TEST(KdeOnLogScale, IsTheDensityOfLnXOverX) {
  std::vector<float> values{20, 35, 60, 140, 150, 900};
  // The errors are all 1 and have no part in the density expected below, which takes its widths
  // from the bandwidth alone.
  samples::SamplePairs pairs{values, std::vector<float>(values.size(), 1), {}};
  samples::KdeSettings settings;
  settings.method = samples::KdeMethod::Fixed;
  settings.log = true;
  // On a log scale the width is measured in ln x, not in x.
  settings.bandwidth = 0.3f;
  // LOW must be above 0 to have a logarithm. The points lie about 0.5 apart, and in ln x both ends
  // are some ten bandwidths away from the outermost values, 20 and 900, so hardly any area is cut
  // off.
  settings.grid = {samples::KdeGrid::Kind::Points, 1, 20000, 0, 40000};
  samples::KdeRows rows = samples::kde_rows(pairs, settings);
  // Each y = ln x is rounded to a float, as the engine takes it: some
  // parts in 10^5 where the kernel falls steeply.
  for (std::size_t i : {std::size_t{3}, std::size_t{100}, std::size_t{2000},
                        std::size_t{6000}}) {
    // The four indices are x of about 2.5, 51, 1001 and 3001: the far left tail, the middle, and
    // two places in the right tail.
    double x = rows.grid.x[i], sum = 0;
    for (float v : values) {
      double z = (std::log(x) - std::log(double{v})) / 0.3;
      sum += std::exp(-z * z / 2) / (0.3 * std::sqrt(2 * std::numbers::pi));
    }
    // The sum is a density over ln x. A small step dx is dx / x in ln x, so dividing by x makes it
    // a density over x.
    double want = sum / static_cast<double>(values.size()) / x;
    EXPECT_NEAR(rows.density[i], want, 1e-4 * want) << x;
  }
  // The area over x is 1.
  EXPECT_NEAR(rows.cumulative.back(), 100, 0.05);
  // Zero has no logarithm, so a log KDE of such a sample is refused.
  pairs.value[2] = 0;
  EXPECT_THROW(samples::kde_rows(pairs, settings), suite::Error);
}

}  // namespace
}  // namespace statistics
