// What a sample's size can miss: the worst case's probability against its
// exact value (sums of fractions), on both sides of where the alternating
// sum takes over from the chain; the grains needed and the largest
// population missed; and the check's line, which is never a finding.
#include "statistics/sample_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "shell_run.h"
#include "statistics/sample_check.h"
#include "suite/error.h"

namespace {

using statistics::miss_some_probability;
using statistics::SampleSizeOptions;
using test_support::RunResult;
using test_support::ScratchFolder;

// M is the number of populations of fraction f that fit, 20 at 5 %. The worst case has M of them,
// each of fraction f, and P = M (1 - f)^n - C(M, 2) (1 - 2f)^n + ... For 20 grains at 20 % that is
// 0.057646 - 0.000366 = 0.05728, the later terms being tiny.
TEST(SampleSize, TheWorstCaseAgainstItsExactValue) {
  // Exact: the inclusion-exclusion sum in fractions, rounded at the end.
  const struct {
    const char* why;
    int64_t n;
    double f;
    double exact;
  } cases[] = {
      {"60 grains, 5 %: by the chain (M (1 - f)^n = 0.92)", 60, 0.05,
       0.639394774030461},
      {"116 grains: the alternating sum", 116, 0.05, 0.05118787553520755},
      {"117 grains: below 5 %", 117, 0.05, 0.04867450332578748},
      {"100 grains", 100, 0.05, 0.11346266011341619},
      {"20 grains, 20 %", 20, 0.2, 0.0572805693374464},
      {"1 %, chain's last grain (M (1 - f)^n = 0.5009)", 527, 0.01,
       0.39882829579894474},
      {"1 %, the sum's first (0.4959)", 528, 0.01, 0.3957197332184854},
      {"1 %, the chain well inside", 400, 0.01, 0.8476946841731021},
      // Terms of the alternating sum up to 10^11 here: summed in double it
      // keeps no digit of 1 - P.
      {"0.1 %, M (1 - f)^n = 30", 3503, 0.001, 0.9999999999999912},
      {"fewer grains than populations: a miss for sure", 19, 0.05, 1},
      {"one population", 3, 0.6, 0.064},
  };
  for (const auto& c : cases) {
    double p = miss_some_probability(c.n, c.f);
    EXPECT_NEAR(p, c.exact, 2e-15 + 1e-13 * c.exact) << c.why;
  }
  // The six decimals the literature quotes.
  EXPECT_EQ(std::round(miss_some_probability(60, 0.05) * 1e6), 639395);
  EXPECT_EQ(std::round(miss_some_probability(116, 0.05) * 1e6), 51188);
  EXPECT_EQ(std::round(miss_some_probability(117, 0.05) * 1e6), 48675);
}

TEST(SampleSize, FallsWithEveryGrainAcrossTheChainsEnd) {
  // M (1 - f)^n falls to 0.5 near n = 72, 528, 2164 and 7600 for these fractions, so a walk to
  // 12000 goes from the chain to the sum for each of them. A jump upwards where the two meet would
  // break the order tested here.
  for (double f : {0.05, 0.01, 0.003, 0.001}) {
    double before = 1;
    // Every n up to 600, then steps of about 1 %: 600 is followed by 607, and a step from 10000
    // would lead to 10101.
    for (int64_t n = 1; n < 12000; n += n < 600 ? 1 : 1 + n / 100) {
      double p = miss_some_probability(n, f);
      // The 1e-15 allows for rounding and no more. An assert stops at the first bad n instead of
      // reporting thousands.
      ASSERT_LE(p, before + 1e-15) << "f " << f << ", n " << n;
      ASSERT_GE(p, 0) << "f " << f << ", n " << n;
      before = p;
    }
  }
}

TEST(SampleSize, GrainsNeededAndTheLargestPopulationMissed) {
  const struct {
    const char* why;
    int64_t n;
    // {} keeps the defaults, 5 % at 95 %: 116 grains miss with 0.0512 and 117 with 0.0487, hence
    // 117 as the number needed.
    SampleSizeOptions options;
    int64_t needed;
    double largest;
  } cases[] = {
      {"117 grains for 5 % at 95 %", 100, {}, 117, 0.05647},
      // At 0.2 five populations fit, just above it four: 20 grains miss
      // one of 0.2 with 0.0573, and none larger with 0.05 or more.
      {"20 grains can miss a population of 0.2", 20, {0.2, 0.95}, 21, 0.2},
      {"116 grains: none larger than 5 % itself", 116, {}, 117, 0.05},
      {"one grain misses a population of 0.95 with 0.05", 1, {}, 117, 0.95},
      // At 1/11: fractions just above it fit ten populations.
      {"a lower confidence, reached where the chain runs",
       30,
       {0.05, 0.5},
       67,
       0.09091},
      {"10^6 grains", 1000000, {0.001, 0.95}, 9874, 1.414e-5},
  };
  for (const auto& c : cases) {
    statistics::SampleSize s = statistics::sample_size(c.n, c.options);
    EXPECT_EQ(s.grains_needed, c.needed) << c.why;
    // largest_missed comes rounded to four significant digits, so 1/11 is expected as 0.09091;
    // DOUBLE_EQ would not accept the unrounded 0.090909...
    EXPECT_DOUBLE_EQ(s.largest_missed, c.largest) << c.why;
    // Needed means: one grain fewer misses too often.
    double at_most = 1 - c.options.confidence;
    EXPECT_LE(miss_some_probability(s.grains_needed, c.options.fraction),
              at_most)
        << c.why;
    EXPECT_GT(miss_some_probability(s.grains_needed - 1, c.options.fraction),
              at_most)
        << c.why;
    // The chance to miss one given population, with the grains at hand and not those needed. For
    // 10^6 grains the power underflows to 0 and the tolerance with it, so miss_one must then be
    // exactly 0.
    double once = std::pow(1 - c.options.fraction, c.n);
    EXPECT_NEAR(s.miss_one, once, 1e-13 * once) << c.why;
  }
}

// The refusal comes from check_samples, not from filling the request. NaN has its own case because
// it compares false with both limits: a plain test for too small or too large would let it
// through.
TEST(SampleSize, OptionsOutOfTheirRangesAreRefused) {
  const struct {
    SampleSizeOptions options;
    const char* message;
  } cases[] = {
      {{0, 0.95},
       "--fraction needs a fraction of the grains from 0.0001 to below 1, "
       "not 0"},
      {{1, 0.95},
       "--fraction needs a fraction of the grains from 0.0001 to below 1, "
       "not 1"},
      {{NAN, 0.95},
       "--fraction needs a fraction of the grains from 0.0001 to below 1, "
       "not nan"},
      {{0.05, 1}, "--confidence needs a number between 0 and 1, not 1"},
      {{0.05, 0}, "--confidence needs a number between 0 and 1, not 0"},
  };
  for (const auto& c : cases) {
    statistics::CheckRequest request;
    // One good pair, so the options alone can be the cause of a refusal.
    request.samples.push_back({"s", std::string("1 1\n")});
    request.sample_size = c.options;
    try {
      statistics::check_samples(request);
      ADD_FAILURE() << c.message;
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A finding sets the status to 1; the sample size line alone must leave it at 0. Findings go to
// stdout with an empty stderr, refused options to stderr with an empty stdout, so status 1 by
// itself does not tell the two apart.
TEST(SampleSize, TheChecksLineIsNoFinding) {
  ScratchFolder folder;
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += std::to_string(100 + i) + " 2\n";
  folder.write("s", twenty);
  // Still read as a pair, 1 and 5, so it gets both a finding and a line for its 1 grain; header
  // gives no pair and therefore no line.
  folder.write("bad", "1,5 0,2\n");
  folder.write("header", "Age Err\n");
  // 0.011529 is 0.8^20, the chance to miss one given population, and 0.057281 the worst case from
  // the first test; the 20% and the 21 grains are those of the table for 20 grains above.
  const std::string line20 =
      "s: 20 grains miss a given population of 20% with probability "
      "0.011529, and some population of 20% or more with probability up to "
      "0.057281; at 95% confidence they miss no population larger than 20%; "
      "21 grains are needed to be 95% sure of finding every population of "
      "20% or more\n";
  // In the line for bad, 0.950000 is 0.95^1, and the probability goes up to 1 because one grain
  // cannot cover 20 populations of 5%. The 67 grains are those of the 50% row in the table above.
  const struct {
    const char* why;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"clean: status 0 with the line",
       {"check", "--fraction", "0.2", "s"},
       0,
       "s: 20 pairs; values 100 to 119; errors 2 to 2\n" + line20,
       ""},
      {"no line asked for",
       {"check", "--no-sample-size", "s"},
       0,
       "s: 20 pairs; values 100 to 119; errors 2 to 2\n",
       ""},
      {"after the findings; none for a file without pairs",
       {"check", "--confidence", "0.5", "bad", "header"},
       1,
       "bad: 1 pair; values 1 to 1; errors 5 to 5\n"
       "bad:1: a decimal comma in \"1,5 0,2\": pdprofile reads value 1 and "
       "error 5 (the comma separates numbers)\n"
       "bad: 1 grain misses a given population of 5% with probability "
       "0.950000, and some population of 5% or more with probability up to "
       "1; at 50% confidence it misses no population larger than 50%; 67 "
       "grains are needed to be 50% sure of finding every population of 5% "
       "or more\n"
       "header: 0 pairs before reading stops\n"
       "header:1: pdprofile stops here with \"Illegal character in numeric "
       "input\" at column 1 (\"Age\"): a header row: remove it; the run ends "
       "with that report and no pair after it is read\n",
       ""},
      {"a fraction beyond its range",
       {"check", "--fraction", "1.5", "s"},
       1,
       "",
       "pdstats: --fraction needs a fraction of the grains from 0.0001 to "
       "below 1, not 1.5\n"},
      {"a confidence with no line",
       {"check", "--confidence", "0.9", "--no-sample-size", "s"},
       1,
       "",
       "pdstats: --fraction and --confidence are the sample size line's: they "
       "cannot go with --no-sample-size\n"},
  };
  for (const auto& c : cases) {
    RunResult r = stats_test::pdstats(folder, c.args);
    EXPECT_EQ(r.status, c.status) << c.why;
    EXPECT_EQ(r.out, c.out) << c.why;
    EXPECT_EQ(r.err, c.err) << c.why;
  }
}

}  // namespace
