#include "figure/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace figure {
namespace {

std::string joined(const std::vector<std::string>& labels) {
  std::string s;
  for (const auto& l : labels) s += (s.empty() ? "" : " ") + l;
  return s;
}

struct TickCase {
  double low, high;
  int max_intervals;
  const char* labels;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const TickCase kTickCases[] = {
    // x of a 2048-row profile over 0..20 ends one step short of 20.
    {0, 19.990234375, 10, "0 2 4 6 8 10 12 14 16 18 20"},
    {0, 19.990234375, 5, "0 5 10 15 20"},
    {0, 100, 5, "0 20 40 60 80 100"},
    // Decimal steps print with the places they need, zero included.
    {0, 0.398942, 8, "0.00 0.05 0.10 0.15 0.20 0.25 0.30 0.35 0.40"},
    {0, 0.398942, 4, "0.0 0.1 0.2 0.3 0.4"},
    // 0.3 / 0.1 and 0.7 / 0.1 miss whole numbers by an ulp.
    {0.3, 0.7, 4, "0.3 0.4 0.5 0.6 0.7"},
    {-7.3, 12.1, 8, "-10 -5 0 5 10 15"},
    {0, 16383.5, 10, "0 2000 4000 6000 8000 10000 12000 14000 16000 18000"},
    {400, 4000, 6, "0 1000 2000 3000 4000"},
    // Tiny densities and huge x take the exponent form.
    {0, 3.2e-7, 4, "0 1e-7 2e-7 3e-7 4e-7"},
    {0, 2.5e-7, 5, "0 5e-8 1e-7 1.5e-7 2e-7 2.5e-7"},
    {0, 4.5e7, 5, "0 1e7 2e7 3e7 4e7 5e7"},
    {1.5e-5, 3.5e-5, 4, "1.5e-5 2e-5 2.5e-5 3e-5 3.5e-5"},
    {1e-5, 4e-5, 3, "0.00001 0.00002 0.00003 0.00004"},
    {-0.25, 0.1, 8, "-0.25 -0.20 -0.15 -0.10 -0.05 0.00 0.05 0.10"},
    // Degenerate ranges still give an axis.
    {0, 0, 5, "0.0 0.2 0.4 0.6 0.8 1.0"},
    {5, 5, 5, "4.5 5.0 5.5"},
    {-2, -2, 4, "-2.2 -2.1 -2.0 -1.9 -1.8"},
    {kNaN, 1, 5, "0.0 0.2 0.4 0.6 0.8 1.0"},
    {0, kInf, 5, "0.0 0.2 0.4 0.6 0.8 1.0"},
    {3, 1, 5, "0.0 0.2 0.4 0.6 0.8 1.0"},
    {0, 1, 0, "0 1"},
};

TEST(Ticks, RangesGetRoundTicks) {
  for (const auto& c : kTickCases) {
    Ticks t = choose_ticks(c.low, c.high, c.max_intervals);
    EXPECT_EQ(joined(t.labels), c.labels)
        << "range " << c.low << ".." << c.high << ", at most "
        << c.max_intervals << " intervals";
    ASSERT_EQ(t.values.size(), t.labels.size());
  }
}

// Tick values are the decimals their labels show, not sums of a step.
TEST(Ticks, ValuesAreExactDecimals) {
  Ticks t = choose_ticks(0.3, 0.7, 4);
  EXPECT_EQ(t.values, (std::vector<double>{0.3, 0.4, 0.5, 0.6, 0.7}));
}

// Over many ranges: the ticks enclose the data, step evenly, and keep to
// the interval budget (one over at most, when only a power of ten fits).
TEST(Ticks, EncloseAnyRangeEvenly) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> exponent(-9, 9), unit(-1, 1);
  for (int n = 0; n < 20000; ++n) {
    double scale = std::pow(10.0, exponent(random));
    double a = unit(random) * scale, b = a + std::fabs(unit(random)) * scale;
    int budget = 2 + n % 12;
    Ticks t = choose_ticks(a, b, budget);
    ASSERT_GE(t.values.size(), 2u);
    double step = t.values[1] - t.values[0];
    ASSERT_LE(t.low(), a + step * 1e-9) << a << ".." << b;
    ASSERT_GE(t.high(), b - step * 1e-9) << a << ".." << b;
    ASSERT_LE(static_cast<int>(t.values.size()) - 1, budget + 1)
        << a << ".." << b;
    for (std::size_t i = 1; i < t.values.size(); ++i) {
      ASSERT_NEAR(t.values[i] - t.values[i - 1], step, step * 1e-9);
    }
    // No step wasted: dropping an end tick would leave data uncovered.
    ASSERT_GT(t.low() + step, a - step * 1e-9);
    ASSERT_LT(t.high() - step, b + step * 1e-9);
  }
}

// At the ends of the double range every tick is still a finite, rising
// value with a plain label: where the enclosing tick would lie beyond the
// largest double the axis ends at the last one below it, and a range
// narrower than kLeastSpan is widened to it.
TEST(Ticks, ExtremeRangesGiveFiniteRisingTicks) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const struct {
    double low, high;
    const char* labels;  // nullptr: only the rules below
  } cases[] = {
      {0, 1.7e308, "0 5e307 1e308 1.5e308"},
      {-kMax, kMax, "-1e308 0 1e308"},
      // 1.8e308 would enclose the largest double.
      {kMax, kMax, "1.6e308 1.65e308 1.7e308 1.75e308"},
      {-kMax, -kMax, "-1.75e308 -1.7e308 -1.65e308 -1.6e308"},
      {0, kTiny, "0 2e-301 4e-301 6e-301 8e-301 1e-300"},
      {kTiny, kTiny, "0 2e-301 4e-301 6e-301 8e-301 1e-300"},
      {-kTiny, 0, nullptr},
      {1e300, std::nextafter(1e300, kInf), nullptr},
      {-1e-310, 1e-310, nullptr},
      {1e-290, 1e-289, nullptr},
      {kMax / 3, kMax, nullptr},
  };
  for (const auto& c : cases) {
    for (int budget : {1, 2, 5, 13, 400, 1 << 30}) {
      Ticks t = choose_ticks(c.low, c.high, budget);
      ASSERT_GE(t.values.size(), 2u) << c.low << ".." << c.high;
      for (std::size_t i = 0; i < t.values.size(); ++i) {
        ASSERT_TRUE(std::isfinite(t.values[i])) << c.low << ".." << c.high;
        if (i > 0) {
          ASSERT_LT(t.values[i - 1], t.values[i]);
        }
        ASSERT_EQ(t.labels[i].find_first_of("in"), std::string::npos)
            << t.labels[i];
      }
      if (c.labels && budget == 5) {
        EXPECT_EQ(joined(t.labels), c.labels) << c.low << ".." << c.high;
      }
    }
  }
}

}  // namespace
}  // namespace figure
