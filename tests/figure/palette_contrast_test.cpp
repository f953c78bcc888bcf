// Text in the palette's hues reads on white: WCAG 2's contrast of 4.5:1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "figure/palette.h"

namespace figure {
namespace {

// WCAG 2's relative luminance of an sRGB colour written #RRGGBB.
double luminance(const std::string& hex) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(hex.c_str(), "#%2x%2x%2x", &r, &g, &b), 3) << hex;
  auto linear = [](unsigned c) {
    double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast_on_white(const std::string& hex) {
  return 1.05 / (luminance(hex) + 0.05);
}

TEST(PaletteContrast, TheFormulaMatchesKnownPairs) {
  EXPECT_NEAR(contrast_on_white("#000000"), 21, 1e-9);
  EXPECT_NEAR(contrast_on_white("#ffffff"), 1, 1e-9);
  EXPECT_NEAR(contrast_on_white("#777777"), 4.48, 0.01);
}

TEST(PaletteContrast, EveryTextColourReadsOnWhiteInItsCurveHue) {
  for (std::size_t i = 0; i < palette_size(); ++i) {
    const std::string text = text_colour(i), line = curve_colour(i);
    EXPECT_GE(contrast_on_white(text), 4.5) << text;
    unsigned tr, tg, tb, lr, lg, lb;
    ASSERT_EQ(std::sscanf(text.c_str(), "#%2x%2x%2x", &tr, &tg, &tb), 3);
    ASSERT_EQ(std::sscanf(line.c_str(), "#%2x%2x%2x", &lr, &lg, &lb), 3);
    if (contrast_on_white(line) >= 4.5) {
      EXPECT_EQ(text, line) << "a colour that reads is kept";
      continue;
    }
    // Darker, each channel by about the same factor: the same hue.
    const double f = static_cast<double>(tr + tg + tb) / (lr + lg + lb);
    EXPECT_LT(f, 1) << text;
    for (auto [t, l] : {std::pair{tr, lr}, {tg, lg}, {tb, lb}})
      EXPECT_NEAR(t, l * f, 2.5) << text << " against " << line;
  }
  EXPECT_STREQ(text_colour(palette_size()), text_colour(0));
  EXPECT_GE(contrast_on_white(kKeyGrey), 4.5);
}

}  // namespace
}  // namespace figure
