/*
 * Checks the SVG text made from profiles built in memory, and the escaping of names placed in it.
 * Helper functions build a bell curve or a profile of NaN values and pass it through series_of;
 * the tests then render the result and count or search for pieces of markup. These searches depend
 * on the exact order of attributes and on labels standing directly before their closing tag.
 */
#include "svg_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "xml_text.h"

namespace plot {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A normal curve of standard deviation 1 over x from 0 up to, but not including, 20. The
// cumulative column adds density times step in percent: with 2048 rows the step is about 0.0098,
// so the row at the peak, density 0.399, adds about 0.39. Rounding could carry the sum past 100,
// hence the cap.
Series hump(const std::string& name, double centre, int rows = 2048) {
  Profile p;
  p.name = name;
  double sum = 0;
  for (int i = 0; i < rows; ++i) {
    double x = i * 20.0 / rows;
    double d = std::exp(-(x - centre) * (x - centre) / 2) /
               std::sqrt(2 * std::numbers::pi);
    sum += d * 20.0 / rows * 100;
    p.x.push_back(x);
    p.density.push_back(d);
    p.cumulative.push_back(std::min(sum, 100.0));
  }
  return series_of(p);
}

// The x values are finite and only the other two columns are NaN, so a test can tell whether the x
// range of an undrawable profile still counts.
Series all_nan(const std::string& name) {
  Profile p;
  p.name = name;
  for (int i = 0; i < 100; ++i) {
    p.x.push_back(i);
    p.density.push_back(kNaN);
    p.cumulative.push_back(-kNaN);
  }
  return series_of(p);
}

// The <path> elements drawn in a colour, legend swatch included.
std::size_t paths_in(const std::string& svg, const char* colour) {
  return count(svg, std::string("<path stroke=\"") + colour + "\"");
}

TEST(SvgPlot, OneDensityAndOneCumulativePathPerFile) {
  std::vector<Series> profiles{hump("a.prob", 8), hump("b.prob", 12)};
  std::string svg = render_svg(profiles, {});
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(paths_in(svg, curve_colour(i)), 3u)
        << "density, cumulative, swatch";
  }
  // Making one side a std::string compares the text of the colours rather than two pointers.
  EXPECT_NE(curve_colour(0), std::string(curve_colour(1)));
  EXPECT_EQ(count(svg, "stroke-dasharray"), 2u + 1u) << "two curves, one key";
  EXPECT_NE(svg.find(">Cumulative %</text>"), std::string::npos);
  EXPECT_NE(svg.find(">100</text>"), std::string::npos);
  EXPECT_NE(svg.find(">a</text>"), std::string::npos);
  EXPECT_NE(svg.find(">b</text>"), std::string::npos);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  PlotSettings no_cumulative;
  no_cumulative.cumulative = false;
  std::string plain = render_svg(profiles, no_cumulative);
  EXPECT_EQ(paths_in(plain, curve_colour(0)), 2u) << "density, swatch";
  EXPECT_EQ(count(plain, "stroke-dasharray"), 0u);
  EXPECT_EQ(plain.find("Cumulative"), std::string::npos);
}

TEST(SvgPlot, AFileOfOnlyNaNRowsIsNamedEmpty) {
  std::vector<Series> profiles{all_nan("bad.prob"), hump("good.prob", 10)};
  std::string svg = render_svg(profiles, {});
  EXPECT_NE(svg.find(">bad (empty)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">good</text>"), std::string::npos);
  EXPECT_EQ(paths_in(svg, curve_colour(0)), 1u) << "the swatch only";

  // Its x values (0..99) do not stretch the axis: 0..20 from the good one.
  PlotSettings density_only;
  // The percent axis has a label "100" of its own, which would spoil the search below for a
  // stretched x axis.
  density_only.cumulative = false;
  std::string plain = render_svg(profiles, density_only);
  EXPECT_NE(plain.find(">20</text>"), std::string::npos);
  EXPECT_EQ(plain.find(">100</text>"), std::string::npos);

  // Nothing to draw at all is still a plot.
  std::string only_empty = render_svg({all_nan("bad.prob")}, {});
  EXPECT_NE(only_empty.find(">bad (empty)</text>"), std::string::npos);
  std::string no_rows = render_svg({series_of(Profile{"none.prob", {}, {}, {}})}, {});
  EXPECT_NE(no_rows.find(">none (empty)</text>"), std::string::npos);
}

TEST(SvgPlot, SizeAndTitleAreThoseAsked) {
  PlotSettings s;
  s.width = 1200;
  s.height = 300;
  s.title = "Zircon <U-Pb> & more";
  std::string svg = render_svg({hump("a.prob", 5)}, s);
  EXPECT_NE(svg.find("width=\"1200\" height=\"300\" viewBox=\"0 0 1200 300\""),
            std::string::npos);
  EXPECT_NE(svg.find(">Zircon &lt;U-Pb&gt; &amp; more</text>"),
            std::string::npos);
  // Everything drawn lies inside the picture.
  std::regex number_attr("(?:x|y)=\"(-?[0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), number_attr);
       it != std::sregex_iterator(); ++it) {
    // viewBox also ends in x, but its value contains spaces, so the pattern passes over it.
    double v = std::stod((*it)[1]);
    EXPECT_GE(v, 0) << (*it)[0];
    EXPECT_LE(v, 1200) << (*it)[0];
  }
}

// 20 of the largest profiles make a plot of modest size.
TEST(SvgPlot, TwentyLargestProfilesStaySmall) {
  std::vector<Series> profiles;
  for (int i = 0; i < 20; ++i) {
    // The centres run from 2 to 17.2, all inside the 0 to 20 range.
    profiles.push_back(
        hump("sample" + std::to_string(i) + ".prob", 2 + i * 0.8, 16384));
  }
  std::string svg = render_svg(profiles, {});
  // Twenty profiles of 16384 rows with two curves each come to 655360 points. Even at one byte a
  // point that exceeds the limit of 409600 bytes, so the curves have to be thinned to pass.
  EXPECT_LT(svg.size(), 400u * 1024) << svg.size() << " bytes";
  // 64 paths in all, each counted by the start of its data.
  EXPECT_EQ(count(svg, " d=\"M"), 20u * 2 + 20 + 2 + 2)
      << "curves, swatches, key, grid, tick marks";
}

// The input is a std::string because one case contains a NUL byte, where a plain C string would
// end.
struct TextCase {
  std::string raw;
  const char* xml;
};

TEST(XmlText, AnyNameKeepsTheDocumentWellFormed) {
  // Each byte that isn't part of an acceptable UTF-8 character becomes its own U+FFFD (EF BF BD),
  // so the three-byte surrogate gives three of them, while control characters become '?'.
  // "bad\xFF" is split from "byte" because the hex escape would otherwise take in the b. The
  // length 13 keeps the text after the NUL.
  const TextCase cases[] = {
      {"run1.prob", "run1.prob"},
      {"a&b<c>\"d'.prob", "a&amp;b&lt;c&gt;&quot;d&apos;.prob"},
      {"gr\xC3\xBCn \xE2\x80\x94 \xF0\x9F\x8C\x8B",
       "gr\xC3\xBCn \xE2\x80\x94 \xF0\x9F\x8C\x8B"},
      {"bad\xFF"
       "byte",
       "bad\xEF\xBF\xBD"
       "byte"},
      {"cut\xC3", "cut\xEF\xBF\xBD"},
      {"overlong\xC0\xAF", "overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate\xED\xA0\x80",
       "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nonchar\xEF\xBF\xBF", "nonchar\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("tab\tnul\0bell\a", 13), "tab?nul?bell?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_text(c.raw), c.xml) << c.raw;
  }
}

}  // namespace
}  // namespace plot
