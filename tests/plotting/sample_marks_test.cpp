#include "plotting/sample_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "figure/palette.h"
#include "suite/error.h"

namespace plotting {
namespace {

TEST(Histogram, BinsOnMultiplesOfTheWidthWithTheCurvesArea) {
  const struct {
    const char* why;
    std::vector<double> values;
    double width;
    std::vector<Bin> bins;
  } cases[] = {
      {"one bin", {1.2, 1.7}, 1, {{1, 2, 1.0}}},
      {"edges belong to the bin above",
       {1, 2, 2.5, -0.5},
       1,
       {{-1, 0, 0.25}, {1, 2, 0.25}, {2, 3, 0.5}}},
      {"NaN and infinities are not counted",
       {0.5, NAN, INFINITY, 0.75},
       0.5,
       {{0.5, 1.0, 2.0}}},
      {"gaps stay empty", {0, 10}, 2, {{0, 2, 0.25}, {10, 12, 0.25}}},
      {"no values", {}, 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<Bin> got = histogram_bins(c.values, c.width);
    ASSERT_EQ(got.size(), c.bins.size()) << c.why;
    double area = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.bins[i].left) << c.why;
      EXPECT_EQ(got[i].right, c.bins[i].right) << c.why;
      EXPECT_DOUBLE_EQ(got[i].height, c.bins[i].height) << c.why;
      area += (got[i].right - got[i].left) * got[i].height;
    }
    if (!got.empty()) {
      EXPECT_DOUBLE_EQ(area, 1.0) << c.why;
    }
  }
}

TEST(Histogram, BinsTooNarrowToCountOrToDrawAreAnError) {
  const struct {
    std::vector<double> values;
    double width;
    const char* message;
  } cases[] = {
      {{1045, 2},
       1e-20,
       "--histogram 1e-20: bins too narrow for the value 1045"},
      // One value at 0 counts in any bin, but its bar is 10^320 high.
      {{0},
       1e-320,
       "--histogram 9.99989e-321: bins too narrow to draw (their bars would "
       "be infinitely high)"},
  };
  for (const auto& c : cases) {
    try {
      histogram_bins(c.values, c.width);
      ADD_FAILURE() << c.width << ": accepted";
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Bins at the ends of the double range keep finite edges and heights.
TEST(Histogram, WideBinsStayFinite) {
  const double most = std::numeric_limits<double>::max();
  std::vector<Bin> bins = histogram_bins({-3e38, 1.5, 1.6e308}, 1e308);
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins.front().left, -1e308);
  EXPECT_EQ(bins.back().right, most) << "2e308 is beyond the doubles";
  // 3 * 1e308 overflows; a third of the values over the width does not.
  for (const Bin& b : bins) EXPECT_EQ(b.height, 1.0 / 3 / 1e308) << b.left;
}

TEST(PeakLabel, DecimalsForAThousandthOfTheSpan) {
  const struct {
    double x, span;
    const char* label;
  } cases[] = {
      {11.953125, 20, "11.95"},
      {1045.4, 4000, "1045"},
      {1045.6, 4000, "1046"},
      {0.0123456, 0.05, "0.01235"},
      {-0.001, 4000, "0"},
      {3.5, 0, "4"},
      // Far from zero the label takes the exponent form, with the digits
      // that a thousandth of the span needs.
      {1.7e308, 1e308, "1.7e+308"},
      {-1.23456789e20, 1e18, "-1.23457e+20"},
      {1e300, INFINITY, "1e+300"},
      {2.5, 5e-324, "2.500000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(peak_label(c.x, c.span), c.label) << c.x << " over " << c.span;
  }
}

// CIE L*a*b* of an sRGB colour "#RRGGBB", white D65.
struct Lab {
  double l, a, b;
};
Lab lab(const char* hex) {
  auto channel = [&](int at) {
    double c = std::stoi(std::string(hex + at, 2), nullptr, 16) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double r = channel(1), g = channel(3), b = channel(5);
  auto f = [](double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116;
  };
  double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
  double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Twelve colours, each of clear hue (none a grey like the key's) and each
// far from every other.
TEST(Palette, TwelveColoursApartAndNoneNearGrey) {
  ASSERT_GE(figure::palette_size(), 12u);
  for (std::size_t i = 0; i < figure::palette_size(); ++i) {
    Lab c = lab(figure::curve_colour(i));
    EXPECT_GE(std::hypot(c.a, c.b), 35)
        << figure::curve_colour(i) << " is greyish";
    for (std::size_t j = 0; j < i; ++j) {
      Lab o = lab(figure::curve_colour(j));
      EXPECT_GE(std::hypot(c.l - o.l, c.a - o.a, c.b - o.b), 20)
          << figure::curve_colour(i) << " and " << figure::curve_colour(j);
    }
  }
  EXPECT_STREQ(figure::curve_colour(figure::palette_size()),
               figure::curve_colour(0));
  Lab key = lab(figure::kKeyGrey);
  EXPECT_LT(std::hypot(key.a, key.b), 1);
}

}  // namespace
}  // namespace plotting
