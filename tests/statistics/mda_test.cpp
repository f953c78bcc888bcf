// The maximum depositional ages in-process: small samples whose answers
// are known by hand, each method's edge cases, the refusal of grains no
// method can weigh, and YDZ's draws fixed by their seed.
#include "statistics/mda.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "mda_grains.h"
#include "suite/error.h"

namespace stats_test {
namespace {

using statistics::MdaMethod;
using statistics::MdaResult;
using statistics::MdaSample;

MdaResult run(const Grains& grains, MdaMethod method) {
  MdaSample s = sample_of(grains);
  return statistics::MdaRun(s, statistics::kDefaultSeed).result(method);
}

void expect_close(double actual, double expected, const std::string& why) {
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected)))
      << why;
}

const Grains kA = {{100, 10}, {105, 1}, {300, 5}};
const Grains kB = {{50, 1}, {60, 1}, {60.5, 1}};
const Grains kC = {{10, 0.1}, {20, 0.1}, {30, 0.1}, {40, 0.1}};

struct Known {
  const char* why;
  Grains grains;
  MdaMethod method;
  bool found;
  double age = 0, se = 0, mswd = -1;  // mswd -1: the method gives none
  std::vector<std::size_t> grains_used = {};
};

const Known kKnown[] = {
    {"YSG: the smallest age + 1 sigma, not the youngest age",
     kA,
     MdaMethod::Ysg,
     true,
     105,
     1,
     -1,
     {1}},
    {"YC1s2 of A",
     kA,
     MdaMethod::Yc1s2,
     true,
     104.950495,
     0.995037,
     0.247525,
     {0, 1}},
    {"YC1s2 of B", kB, MdaMethod::Yc1s2, true, 60.25, 0.707107, 0.125, {1, 2}},
    {"no YC2s3 in B", kB, MdaMethod::Yc2s3, false},
    {"no YC1s2 in C", kC, MdaMethod::Yc1s2, false},
    {"no YC2s3 in C", kC, MdaMethod::Yc2s3, false},
    {"no YSP in C", kC, MdaMethod::Ysp, false},
    // The errors are the float 0.1, a hair above 0.1.
    {"Y3Za of C, overlapping or not",
     kC,
     MdaMethod::Y3za,
     true,
     20.0,
     0.1 / std::sqrt(3.0),
     10000,
     {0, 1, 2}},
};

TEST(Mda, SmallSamplesWithKnownAnswers) {
  for (const Known& k : kKnown) {
    MdaResult r = run(k.grains, k.method);
    ASSERT_EQ(r.found, k.found) << k.why;
    if (!k.found) continue;
    expect_close(r.age, k.age, k.why);
    ASSERT_TRUE(r.se.has_value()) << k.why;
    EXPECT_NEAR(*r.se, k.se, 2e-6 * k.se) << k.why;
    // lo and hi are age -+ 1.96 se for all of these.
    expect_close(*r.lo, r.age - 1.96 * *r.se, k.why);
    expect_close(*r.hi, r.age + 1.96 * *r.se, k.why);
    if (k.mswd < 0) {
      EXPECT_FALSE(r.mswd.has_value()) << k.why;
    } else {
      ASSERT_TRUE(r.mswd.has_value()) << k.why;
      EXPECT_NEAR(*r.mswd, k.mswd, 2e-6 * k.mswd) << k.why;
    }
    EXPECT_EQ(r.grains, k.grains_used) << k.why;
  }
}

struct Edge {
  const char* why;
  Grains grains;
  MdaMethod method;
  bool found;
  std::vector<std::size_t> grains_used = {};
};

Grains small_young_peak() {
  Grains g = {{30, 1}, {30, 1}};
  for (int i = 0; i < 60; ++i) g.emplace_back(100, 1);
  return g;
}

std::vector<std::size_t> indices(std::size_t first, std::size_t end) {
  std::vector<std::size_t> v;
  for (std::size_t i = first; i < end; ++i) v.push_back(i);
  return v;
}

const Edge kEdges[] = {
    // Fewer grains than each method needs; an empty sample has none at all.
    {"YSG of none", {}, MdaMethod::Ysg, false},
    {"YSG of one", {{10, 1}}, MdaMethod::Ysg, true, {0}},
    {"YC1s2 of one", {{10, 1}}, MdaMethod::Yc1s2, false},
    {"YC2s3 of two", {{10, 1}, {10, 1}}, MdaMethod::Yc2s3, false},
    {"Y3Za of two", {{10, 1}, {11, 1}}, MdaMethod::Y3za, false},
    {"Y3Zo of two", {{10, 1}, {11, 1}}, MdaMethod::Y3zo, false},
    {"YSP of one", {{10, 1}}, MdaMethod::Ysp, false},
    {"YPP of one", {{10, 1}}, MdaMethod::Ypp, false},
    {"tau of two", {{10, 1}, {10.5, 1}}, MdaMethod::Tau, false},
    {"YDZ of none", {}, MdaMethod::Ydz, false},
    {"YDZ of one", {{10, 1}}, MdaMethod::Ydz, true, {0}},
    {"MLA of two", {{10, 1}, {11, 1}}, MdaMethod::Mla, false},
    {"MLA of a negative age",
     {{-1, 1}, {10, 1}, {11, 1}},
     MdaMethod::Mla,
     false},
    // Ties go to the grain earlier in the file.
    {"YSG of equal age + sigma", {{11, 1}, {10, 2}}, MdaMethod::Ysg, true, {0}},
    {"Y3Za of equal ages",
     {{5, 2}, {5, 1}, {5, 3}, {5, 1}},
     MdaMethod::Y3za,
     true,
     {0, 1, 2}},
    // Overlap is strict: a grain whose age - sigma is i's age + sigma is out.
    {"YC1s2 touching", {{10, 1}, {12, 1}}, MdaMethod::Yc1s2, false},
    // A cluster is consecutive in age + sigma order: 11.5 +- 0.2 ends the
    // first one, although 12 +- 5 would overlap it.
    {"YC1s2 consecutive",
     {{10, 1}, {11.5, 0.2}, {12, 5}},
     MdaMethod::Yc1s2,
     true,
     {1, 2}},
    {"Y3Zo: the first three of the 2 sigma cluster",
     {{11.2, 1}, {10, 1}, {11, 1}, {10.5, 1}},
     MdaMethod::Y3zo,
     true,
     {1, 2, 3}},
    {"YC2s3: the whole cluster",
     {{11.2, 1}, {10, 1}, {11, 1}, {10.5, 1}},
     MdaMethod::Yc2s3,
     true,
     {0, 1, 2, 3}},
    // YSP: the run from the two youngest whose MSWD is nearest 1 (0.25 for
    // three grains against 0.125 for two and 95 for four); a youngest pair
    // of MSWD 1 or more drops its youngest grain.
    {"YSP nearest 1",
     {{10, 1}, {10.5, 1}, {11, 1}, {30, 1}},
     MdaMethod::Ysp,
     true,
     {0, 1, 2}},
    {"YSP drops the youngest",
     {{1, 0.1}, {10, 1}, {10.5, 1}},
     MdaMethod::Ysp,
     true,
     {1, 2}},
    // YPP reads peaks down to 1 % of the highest: two grains at 30 against
    // sixty at 100 make a peak of about 3 %. tau then needs three grains:
    // the first interval holds two.
    {"YPP of a small young peak",
     small_young_peak(),
     MdaMethod::Ypp,
     true,
     {0, 1}},
    {"tau past an interval of two", small_young_peak(), MdaMethod::Tau, true,
     indices(2, 62)},
};

TEST(Mda, EdgeCasesOfEachMethod) {
  for (const Edge& e : kEdges) {
    MdaResult r = run(e.grains, e.method);
    EXPECT_EQ(r.found, e.found) << e.why;
    if (e.found) {
      EXPECT_EQ(r.grains, e.grains_used) << e.why;
    }
  }
  MdaResult ypp = run(small_young_peak(), MdaMethod::Ypp);
  EXPECT_NEAR(ypp.age, 30, 0.05);
  EXPECT_FALSE(ypp.se.has_value());
  MdaResult ysp = run({{10, 1}, {10.5, 1}, {11, 1}, {30, 1}}, MdaMethod::Ysp);
  EXPECT_DOUBLE_EQ(ysp.age, 10.5);
  EXPECT_DOUBLE_EQ(*ysp.mswd, 0.25);
}

TEST(Mda, GrainsNoMethodCanWeighAreRefusedWithTheirLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<std::pair<float, float>, const char*> cases[] = {
      {{10, 0}, "error 0"},
      {{10, -1}, "a negative error"},
      {{nan, 1}, "the value is NaN"},
      {{10, nan}, "the error is NaN"},
      {{inf, 1}, "an infinite value or error"},
  };
  for (const auto& [pair, finding] : cases) {
    try {
      statistics::make_mda_sample({1, pair.first}, {1, pair.second}, {1, 7},
                                  "ages.txt");
      ADD_FAILURE() << finding << " was taken";
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(
                    std::string("sample ages.txt:7: ") + finding + ": ", 0),
                0u)
          << e.what();
    }
  }
}

TEST(Mda, YdzDrawsAreFixedByTheirSeed) {
  MdaSample one = sample_of({{100, 1}});
  MdaResult a = statistics::youngest_detrital_zircon(one, 1);
  MdaResult b = statistics::youngest_detrital_zircon(one, 1);
  MdaResult c = statistics::youngest_detrital_zircon(one, 2);
  EXPECT_EQ(std::bit_cast<uint64_t>(a.age), std::bit_cast<uint64_t>(b.age));
  EXPECT_EQ(std::bit_cast<uint64_t>(*a.lo), std::bit_cast<uint64_t>(*b.lo));
  EXPECT_NE(a.age, c.age);
  // The draws themselves, pinned: a change of generator or transform, on
  // any machine, shows here.
  EXPECT_EQ(a.age, 99.9836548659005);
  EXPECT_EQ(*a.lo, 97.99126305177106);
  EXPECT_EQ(*a.hi, 102.00932294675852);
  // One grain's minima are its normal draws: the percentiles are near
  // 100 -+ 1.96 (10,000 draws: within about 0.03 each, five times that).
  EXPECT_NEAR(*a.lo, 98.04, 0.15);
  EXPECT_NEAR(*a.hi, 101.96, 0.15);
  EXPECT_FALSE(a.se.has_value());

  // The grains redrawn: age - 2 sigma below the YSG grain's age + 2 sigma.
  MdaResult r = statistics::youngest_detrital_zircon(
      sample_of({{50, 1}, {53.9, 1}, {54, 1}, {49, 5}}), 1);
  EXPECT_EQ(r.grains, (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_LE(*r.lo, r.age);
  EXPECT_LE(r.age, *r.hi);
}

TEST(Mda, MinimumAgeModelFindsTheYoungestPopulation) {
  // Five grains at 100 +- 1 and six older: the minimum is 100, its error
  // that of the mean of the five, 100 * 0.01 / sqrt(5).
  Grains g(5, {100, 1});
  for (double t : {200, 220, 240, 260, 280, 300}) g.emplace_back(t, 3);
  MdaResult r = run(g, MdaMethod::Mla);
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.age, 100, 0.01);
  ASSERT_TRUE(r.se.has_value());
  EXPECT_NEAR(*r.se, 1 / std::sqrt(5.0), 0.02);
  // The interval is symmetric on the log scale.
  EXPECT_NEAR(std::log(*r.hi) - std::log(r.age),
              std::log(r.age) - std::log(*r.lo), 1e-12);
  EXPECT_EQ(r.grains.size(), g.size());
}

TEST(Mda, MethodNamesReadBack) {
  for (MdaMethod m : statistics::all_mda_methods()) {
    EXPECT_EQ(statistics::mda_method_named(statistics::mda_method_name(m)), m);
  }
  EXPECT_FALSE(statistics::mda_method_named("ysg").has_value());
}

}  // namespace
}  // namespace stats_test
