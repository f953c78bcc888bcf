/*
 * Checks pictures sized for print, from the text of a size to the millimetres in the SVG. Sizes
 * and font sizes are first parsed alone, with their refusals and the default font size for a
 * width. Then a simple profile is plotted at several sizes, and the header of the SVG is read back
 * to work out how large the text would be on paper. The SVG carries two sizes, the printed one in
 * mm and its own in viewBox pixels, and the text's printed size follows from their ratio.
 */
#include "plotting/print_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "figure/svg_writer.h"
#include "pdplot/command_line.h"
#include "plotting/plot.h"

namespace plotting {
namespace {

constexpr double kMm = 96 / 25.4;  // CSS pixels a millimetre

// A height of 0 stands for none given. The flag physical is true for mm and in, false for px.
struct SizeCase {
  const char* text;
  double width, height;  // CSS pixels
  bool physical;
};

// A height without a unit takes the width's: 170mmx120 is 120 mm high, 800pxx500 is 500 pixels.
// Inches count 96 pixels, so 3.5in is 336 and 2in is 192.
const SizeCase kSizes[] = {
    {"85mm", 85 * kMm, 0, true},
    {"170mmx120mm", 170 * kMm, 120 * kMm, true},
    {"170mmx120", 170 * kMm, 120 * kMm, true},
    {"3.5in", 336, 0, true},
    {"85mmx2in", 85 * kMm, 192, true},
    {"800px", 800, 0, false},
    {"800pxx500", 800, 500, false},
};

TEST(PrintSize, SizesWithTheirUnits) {
  for (const SizeCase& c : kSizes) {
    PrintSize size = parse_print_size("--size", c.text);
    EXPECT_NEAR(size.width, c.width, 1e-9) << c.text;
    EXPECT_NEAR(size.height, c.height, 1e-9) << c.text;
    EXPECT_EQ(size.physical, c.physical) << c.text;
  }
  // Among these, nanmm matters because a number parser may well accept "nan", and 85mmx because an
  // x promises a height.
  for (const char* wrong : {"85", "85cm", "0mm", "-3mm", "mm", "85mmx", "x85mm",
                            "85mmx0", "nanmm"}) {
    try {
      parse_print_size("--size", wrong);
      ADD_FAILURE() << wrong;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "--size needs a width with its unit, mm, in or px, and an "
                "optional height after x (85mm, 170mmx120mm, 3.5in, "
                "800pxx500), not \"" +
                    std::string(wrong) + "\"");
    }
  }
  EXPECT_EQ(parse_font_points("--font-size", "7pt"), 7);
  EXPECT_EQ(parse_font_points("--font-size", "6.5pt"), 6.5);
  for (const char* wrong : {"7", "7px", "3pt", "100pt", "pt"}) {
    EXPECT_THROW(parse_font_points("--font-size", wrong), Error) << wrong;
  }
  // The expected defaults follow 6 + width / 85 mm, held at 8 points: 85 mm gives 7, 170 mm gives
  // 8, 40 mm about 6.47, and 400 mm still 8 rather than 10.7.
  EXPECT_NEAR(default_font_points(85 * kMm), 7, 1e-12);
  EXPECT_NEAR(default_font_points(170 * kMm), 8, 1e-12);
  EXPECT_NEAR(default_font_points(40 * kMm), 6 + 40.0 / 85, 1e-12);
  EXPECT_NEAR(default_font_points(400 * kMm), 8, 1e-12);
}

PlotRequest one_profile() {
  PlotRequest r;
  samples::NamedProfile p{"a", "a.prob", {}, {}, {}};
  // A bell of height 1 at x = 50 with a straight cumulative line from 0 to 100; the tests here
  // need only something that draws, not a true profile.
  for (int i = 0; i <= 100; ++i) {
    p.profile.x.push_back(i);
    p.profile.density.push_back(std::exp(-(i - 50) * (i - 50) / 50.0));
    p.profile.cumulative.push_back(i);
  }
  r.profiles.push_back(p);
  return r;
}

// The SVG's width and height in mm, and its viewBox's width.
struct Header {
  double width_mm, height_mm, own_width, own_height;
};
// Uses EXPECT since gtest's ASSERT macros cannot stand in a function that returns a value. With no
// match it returns zeros, whose ratios are NaN and fail the comparisons that follow.
Header header_of(const std::string& svg) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      svg, m,
      std::regex("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\" viewBox=\"0 0 "
                 "([0-9.]+) ([0-9.]+)\"")));
  if (m.empty()) return {0, 0, 0, 0};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// Printed at its size, the picture's 12 px text is the size asked for:
// 12 * width / own width, in points.
double printed_points(const Header& h) {
  // For 85 mm at 7 points the own width comes to about 413 pixels: 12 * (85 / 413) / 25.4 * 72 is
  // 7.00.
  return figure::kTickFont * (h.width_mm / h.own_width) / 25.4 * 72;
}

TEST(PrintSize, TextIsTheSizeAskedForAtTheSizeAskedFor) {
  struct Case {
    const char* size;
    double points;  // 0: the default
    double expected_points, width_mm, height_mm;
  };
  const Case cases[] = {
      {"85mm", 7, 7, 85, 0},           {"85mm", 0, 7, 85, 0},
      {"170mm", 0, 8, 170, 0},         {"3.5in", 6, 6, 88.9, 0},
      {"170mmx120mm", 7, 7, 170, 120},
  };
  for (const Case& c : cases) {
    PlotRequest r = one_profile();
    r.options.size = parse_print_size("--size", c.size);
    r.options.size_text = c.size;
    r.options.font_points = c.points;
    PlotResult result = plot(r);
    Header h = header_of(result.svg);
    EXPECT_NEAR(h.width_mm, c.width_mm, 0.05) << c.size;
    // The own pixels are whole: the text within a hundredth of a point.
    EXPECT_NEAR(printed_points(h), c.expected_points, 0.02) << c.size;
    if (c.height_mm > 0) {
      EXPECT_NEAR(h.height_mm, c.height_mm, 0.3) << c.size;
    }
    // The width returned is in CSS pixels of the printed size, about 321 for 85 mm, not the
    // viewBox's width.
    EXPECT_NEAR(result.width, c.width_mm * kMm, 0.5) << c.size;
    // Equal ratios of height to width mean the picture is scaled without being stretched.
    EXPECT_NEAR(h.height_mm / h.width_mm, h.own_height / h.own_width, 1e-3);
  }
  // A size in pixels alone is --width and --height, byte for byte.
  PlotRequest px = one_profile();
  px.options.size = parse_print_size("--size", "640pxx400");
  PlotRequest plain = one_profile();
  plain.options.picture.width = 640;
  plain.options.picture.height = 400;
  plain.options.height_given = true;
  EXPECT_EQ(plot(px).svg, plot(plain).svg);
  // Too small a picture for its text is refused.
  PlotRequest tiny = one_profile();
  // At 8 points, 20 mm leaves an own width of only some 85 pixels by the sum in printed_points.
  tiny.options.size = parse_print_size("--size", "20mm");
  tiny.options.size_text = "20mm";
  tiny.options.font_points = 8;
  EXPECT_THROW(plot(tiny), Error);
  pdplot::CommandLine cl = pdplot::parse_command_line(
      {"--size", "85mm", "--font-size", "7pt", "a.prob"});
  EXPECT_EQ(cl.size_text, "85mm");
  EXPECT_EQ(cl.font_points, 7);
}

}  // namespace
}  // namespace plotting
