#include "plotting/svg_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "figure/svg_writer.h"
#include "figure/xml_text.h"
#include "plotting/plot_layout.h"

namespace plotting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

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
    EXPECT_EQ(paths_in(svg, figure::curve_colour(i)), 3u)
        << "density, cumulative, swatch";
  }
  EXPECT_NE(figure::curve_colour(0), std::string(figure::curve_colour(1)));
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
  EXPECT_EQ(paths_in(plain, figure::curve_colour(0)), 2u) << "density, swatch";
  EXPECT_EQ(count(plain, "stroke-dasharray"), 0u);
  EXPECT_EQ(plain.find("Cumulative"), std::string::npos);
}

TEST(SvgPlot, AFileOfOnlyNaNRowsIsNamedEmpty) {
  std::vector<Series> profiles{all_nan("bad.prob"), hump("good.prob", 10)};
  std::string svg = render_svg(profiles, {});
  EXPECT_NE(svg.find(">bad (empty)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">good</text>"), std::string::npos);
  EXPECT_EQ(paths_in(svg, figure::curve_colour(0)), 1u) << "the swatch only";

  // Its x values (0..99) do not stretch the axis: 0..20 from the good one.
  PlotSettings density_only;
  density_only.cumulative = false;
  std::string plain = render_svg(profiles, density_only);
  EXPECT_NE(plain.find(">20</text>"), std::string::npos);
  EXPECT_EQ(plain.find(">100</text>"), std::string::npos);

  // Nothing to draw at all is still a plot.
  std::string only_empty = render_svg({all_nan("bad.prob")}, {});
  EXPECT_NE(only_empty.find(">bad (empty)</text>"), std::string::npos);
  std::string no_rows =
      render_svg({series_of(Profile{"none.prob", {}, {}, {}})}, {});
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
    double v = std::stod((*it)[1]);
    EXPECT_GE(v, 0) << (*it)[0];
    EXPECT_LE(v, 1200) << (*it)[0];
  }
}

// 20 of the largest profiles make a plot of modest size.
TEST(SvgPlot, TwentyLargestProfilesStaySmall) {
  std::vector<Series> profiles;
  for (int i = 0; i < 20; ++i) {
    profiles.push_back(
        hump("sample" + std::to_string(i) + ".prob", 2 + i * 0.8, 16384));
  }
  std::string svg = render_svg(profiles, {});
  EXPECT_LT(svg.size(), 400u * 1024) << svg.size() << " bytes";
  EXPECT_EQ(count(svg, " d=\"M"), 20u * 2 + 20 + 2 + 2)
      << "curves, swatches, key, grid, tick marks";
}

struct TextCase {
  std::string raw;
  const char* xml;
};

TEST(XmlText, AnyNameKeepsTheDocumentWellFormed) {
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
    EXPECT_EQ(figure::xml_text(c.raw), c.xml) << c.raw;
  }
}

}  // namespace
}  // namespace plotting

namespace plotting {
namespace {

// The numbers of the labels drawn with the given anchor ("middle" for x
// ticks, "end" for density ticks), in their order.
std::vector<double> label_values(const std::string& svg, const char* anchor) {
  std::vector<double> out;
  std::regex label(
      std::string("<text x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor=\"") + anchor +
      "\">(-?[0-9.]+)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label);
       it != std::sregex_iterator(); ++it) {
    out.push_back(std::stod((*it)[1]));
  }
  return out;
}

Series scaled(Series s, double factor) {
  for (double& d : s.profile.density) d *= factor;
  return s;
}

// The density axis ends above the highest point shown, wherever that lies
// against the ticks.
TEST(SvgPlot, HeadroomAboveTheHighestPointShown) {
  const double peak = 1 / std::sqrt(2 * std::numbers::pi);
  const struct {
    const char* why;
    double top;  // the highest density
    std::optional<XRange> range;
    double shown_top;
  } cases[] = {
      {"on a tick", 0.4, {}, 0.4},
      {"on a tick, larger", 1.0, {}, 1.0},
      {"just below a tick", 0.299, {}, 0.299},
      {"only the tail is shown", peak, XRange{12, 20}, 0.05399},
  };
  for (const auto& c : cases) {
    PlotSettings s;
    s.cumulative = false;
    s.xrange = c.range;
    std::string svg = render_svg({scaled(hump("a.prob", 10), c.top / peak)}, s);
    std::vector<double> y = label_values(svg, "end");
    ASSERT_FALSE(y.empty()) << c.why;
    double axis_top = *std::max_element(y.begin(), y.end());
    EXPECT_GE(axis_top, c.shown_top * 1.05) << c.why;
    EXPECT_LT(axis_top, c.shown_top * 2.6) << c.why;
  }
}

// A range shows only its part of x: the clip is the frame's sides, the
// ticks lie inside it, the cumulative axis stays 0 to 100.
TEST(SvgPlot, RangeShowsItsPartOfX) {
  PlotSettings s;
  s.xrange = XRange{4.5, 11.5};
  std::string svg = render_svg({hump("a.prob", 8)}, s);
  std::vector<double> x = label_values(svg, "middle");
  ASSERT_GE(x.size(), 3u);
  EXPECT_GE(x.front(), 4.5);
  EXPECT_LE(x.back(), 11.5);
  std::smatch clip, frame;
  ASSERT_TRUE(std::regex_search(
      svg, clip,
      std::regex("<clipPath id=\"plot-area\"><rect x=\"([0-9.]+)\"")));
  ASSERT_TRUE(std::regex_search(
      svg, frame, std::regex("<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width")));
  EXPECT_EQ(clip[1], frame[1]);
  EXPECT_NE(svg.find(">100</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Cumulative %</text>"), std::string::npos);
}

TEST(SvgPlot, LabelsAndTheSampleCount) {
  PlotSettings s;
  s.xlabel = "Age (Ma)";
  s.ylabel = "Probability";
  Series a = hump("data/a.prob", 8);
  a.values = std::vector<double>{7, 8, 9};
  Series b = hump("b.prob", 12);
  b.label = "Zircon <b>";
  std::string svg = render_svg({a, b}, s);
  EXPECT_NE(svg.find(">a (n = 3)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Zircon &lt;b&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Age (Ma)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Probability</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">Density</text>"), std::string::npos);
}

// Stacked: a frame, a clip and a density scale of its own for each sample,
// the x labels once under the lowest.
TEST(SvgPlot, StackedPanelsShareXAndScaleTheirOwnDensity) {
  PlotSettings s;
  s.stack = true;
  s.height = 600;
  std::vector<Series> three{hump("a.prob", 6), scaled(hump("b.prob", 10), 10),
                            scaled(hump("c.prob", 14), 0.01)};
  std::string svg = render_svg(three, s);
  EXPECT_EQ(count(svg, "<clipPath id="), 3u);
  EXPECT_EQ(count(svg, "\" stroke=\"#444444\"/>"), 3u) << "frames";
  EXPECT_EQ(count(svg, ">16</text>"), 1u) << "x labels once";
  for (const char* name : {">a</text>", ">b</text>", ">c</text>"}) {
    EXPECT_EQ(count(svg, name), 1u) << name;
  }
  std::vector<double> y = label_values(svg, "end");
  double most = *std::max_element(y.begin(), y.end());
  EXPECT_GE(most, 3.99 * 1.05) << "the tall panel";
  EXPECT_TRUE(std::regex_search(svg, std::regex(">0\\.00[1-9]</text>")))
      << "the low panel";
  EXPECT_EQ(svg.find(">a (empty)"), std::string::npos);
}

// A tick a value shown, one for values that meet in a tenth of a pixel;
// none for NaN or values beyond the frame; a bar a filled bin.
TEST(SvgPlot, RugAndHistogramOfTheValues) {
  PlotSettings s;
  s.rug = true;
  s.histogram_width = 2;
  Series a = hump("a.prob", 8);
  a.values = std::vector<double>{8, 8.000001, 12.5, std::nan(""), 40};
  std::string svg = render_svg({a}, s);
  std::smatch rug;
  ASSERT_TRUE(std::regex_search(
      svg, rug, std::regex("stroke-linecap=\"butt\" d=\"((M[0-9. ]+v6)+)\"")));
  EXPECT_EQ(count(rug[1], "M"), 2u) << rug[1];
  std::smatch bars;
  ASSERT_TRUE(std::regex_search(
      svg, bars, std::regex("fill-opacity=\"0.2\"[^>]* d=\"([^\"]+)\"")));
  EXPECT_EQ(count(bars[1], "Z"), 2u) << "8 and 12.5 shown, 40 beyond the frame";
  // The histogram's highest bar (2 of 4 in one bin of 2: 0.25) stays under
  // the axis' top too.
  std::vector<double> y = label_values(svg, "end");
  EXPECT_GE(*std::max_element(y.begin(), y.end()), 0.3989 * 1.05);

  // Without the sample, neither is drawn.
  std::string bare = render_svg({hump("a.prob", 8)}, s);
  EXPECT_EQ(bare.find("stroke-linecap=\"butt\""), std::string::npos);
  EXPECT_EQ(bare.find("fill-opacity"), std::string::npos);
}

TEST(SvgPlot, PeaksAreMarkedWithTheirX) {
  Series a = hump("a.prob", 8);
  a.peaks = {{8.0, 0.3989}, {30.0, 0.1}};  // the second beyond the frame
  std::string svg = render_svg({a}, {});
  EXPECT_EQ(count(svg, "l-4 -7h8z"), 1u);
  EXPECT_NE(svg.find(">8.00</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">30.00</text>"), std::string::npos);

  // Of two peaks whose marks would overlap, the higher peak's stays; a
  // peak without a label has no marker either.
  a.peaks = {{8.05, 0.3985}, {8.0, 0.3989}, {14.0, 0.01}};
  svg = render_svg({a}, {});
  EXPECT_EQ(count(svg, "l-4 -7h8z"), 2u) << "a marker a label";
  EXPECT_NE(svg.find(">8.00</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">8.05</text>"), std::string::npos);
  EXPECT_NE(svg.find(">14.00</text>"), std::string::npos);
}

// The text written as `content`: its x and baseline; NaNs when there is
// none.
std::pair<double, double> text_at(const std::string& svg,
                                  const std::string& content) {
  std::smatch m;
  if (!std::regex_search(
          svg, m,
          std::regex("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>" + content +
                     "</text>")))
    return {kNaN, kNaN};
  return {std::stod(m[1]), std::stod(m[2])};
}

// Stacked, a panel's highest peak under its name keeps its label: the name
// moves along the top, clear of it; a panel whose peaks stand elsewhere
// keeps its name in the corner. Of two labels that meet, the higher's
// stays.
TEST(SvgPlot, StackedPeaksUnderThePanelNameKeepTheirLabels) {
  PlotSettings s;
  s.stack = true;
  s.height = 360;  // as pdplot makes two panels
  const double top = 0.38;
  Series low = scaled(hump("zircons_site_4.prob", 2), top / 0.3989);
  low.peaks = {{2.0, top}, {2.3, top * 0.98}};
  Series high = hump("b.prob", 14);
  high.peaks = {{14.0, 0.3989}};
  std::string svg = render_svg({low, high}, s);
  EXPECT_EQ(count(svg, "l-4 -7h8z"), 2u) << "2.30 gives way, marker and all";
  auto [label_x, label_y] = text_at(svg, "2.00");
  auto [name_x, name_y] = text_at(svg, "zircons_site_4");
  ASSERT_FALSE(std::isnan(label_x)) << "the highest peak's label";
  ASSERT_LT(label_y - figure::kTickFont, name_y + 3)
      << "the label stands in the name's line: " << svg;
  EXPECT_TRUE(std::isnan(text_at(svg, "2.30").first))
      << "it meets the higher one's";
  EXPECT_FALSE(std::isnan(text_at(svg, "14.00").first));
  double label_right =
      label_x + figure::text_width("2.00", figure::kTickFont) / 2;
  EXPECT_GT(name_x - 6 - kSwatch, label_right)
      << "the name and its swatch stand right of the label";
  EXPECT_LT(text_at(svg, "b").first, label_x)
      << "the other panel's name in the corner";
}

}  // namespace
}  // namespace plotting

namespace plotting {
namespace {

// A picture asked for with none of the newer options stays as it was,
// byte for byte: the fixture is the picture of the version before them but
// for the legend's names, which now leave out ".prob".
TEST(SvgPlot, APictureWithoutTheNewerOptionsIsUnchanged) {
  std::vector<Series> two;
  for (const char* name : {"sample_a.prob", "sample_b.prob"}) {
    two.push_back(series_of(
        profiles::read_profile(std::string(PLOT_FIXTURES) + "/" + name)));
  }
  PlotSettings s;
  s.title = "Two samples";
  std::ifstream golden(PLOT_FIXTURES "/two_samples.svg", std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(golden)),
                       std::istreambuf_iterator<char>());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(render_svg(two, s), expected);
}

}  // namespace
}  // namespace plotting
