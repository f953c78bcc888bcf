// The map as a browser shows it: headless Chromium renders pdstats' SVG
// of three samples, and the screenshot shows each point in its colour with
// its label beside it, the grey lines to the nearest neighbours, and the
// note above the plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "child_process.h"
#include "headless_browser.h"
#include "png_image.h"
#include "scratch_folder.h"

namespace stats_test {
namespace {

using test_support::Box;
using test_support::count_pixels;
using test_support::Image;
using test_support::near;
using test_support::Rgb;
using test_support::RunResult;
using TempFolder = test_support::ScratchFolder;

constexpr int kWidth = 800, kHeight = 500;

// A profile on the grid 0, 0.1, ..., 9.9 of one normal curve.
std::string profile_text(double centre, double sigma) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    double x = 0.1 * i, z = (x - centre) / sigma;
    char row[80];
    std::snprintf(row, sizeof row, "   %.6f  %.6E  0\n", x,
                  std::exp(-0.5 * z * z) / (sigma * 2.5066283));
    text += row;
  }
  return text;
}

TEST(PdstatsMapInBrowser, PointsLabelsAndNote) {
  const std::string chromium = test_support::find_chromium();
  if (chromium.empty()) GTEST_SKIP() << test_support::kNoChromium;
  TempFolder folder;
  folder.write("alpha.prob", profile_text(3, 0.8));
  folder.write("beta.prob", profile_text(5, 0.8));
  folder.write("gamma.prob", profile_text(6, 1.5));
  RunResult made =
      test_support::run_program({PDSTATS_EXE, "map", "alpha.prob", "beta.prob",
                                 "gamma.prob", "-o", "map.svg"},
                                folder.path());
  ASSERT_EQ(made.status, 0) << made.err;
  std::string svg = folder.read("map.svg");
  Image shot, bare_shot;
  ASSERT_EQ(test_support::screenshots_with_text_hidden(
                chromium, folder, "map.svg", kWidth, kHeight, shot, bare_shot),
            "");
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);

  auto text_at = [&](int x0, int y0, int x1, int y1) {
    return test_support::text_pixels(shot, bare_shot, Box{x0, y0, x1, y1});
  };

  // Each point, in pdplot's palette order, with its label above and beside.
  const Rgb palette[] = {
      {0x00, 0x72, 0xB2}, {0xD5, 0x5E, 0x00}, {0x00, 0x9E, 0x73}};
  std::regex circle(
      "<circle class=\"sample\" cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"");
  int k = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle);
       it != std::sregex_iterator(); ++it, ++k) {
    ASSERT_LT(k, 3);
    int cx = static_cast<int>(std::stod((*it)[1])),
        cy = static_cast<int>(std::stod((*it)[2]));
    int dots = count_pixels(
        shot, Box{cx - 5, cy - 5, cx + 6, cy + 6},
        [&](int x, int y) { return near(shot.at(x, y), palette[k], 40); });
    EXPECT_GT(dots, 20) << "point " << k << " at " << cx << "," << cy;
    EXPECT_GT(text_at(cx - 60, cy - 22, cx + 60, cy + 22), 20) << "label " << k;
  }
  EXPECT_EQ(k, 3);
  // Three samples: every pair joined, each line grey halfway along.
  std::regex line(
      "<line class=\"[a-z]+\" x1=\"([0-9.]+)\" y1=\"([0-9.]+)\" "
      "x2=\"([0-9.]+)\" y2=\"([0-9.]+)\"");
  int lines = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line);
       it != std::sregex_iterator(); ++it, ++lines) {
    int mx = static_cast<int>((std::stod((*it)[1]) + std::stod((*it)[3])) / 2);
    int my = static_cast<int>((std::stod((*it)[2]) + std::stod((*it)[4])) / 2);
    // Grey, darker than the grid: a solid line or a dash of a dashed one.
    int grey = count_pixels(
        bare_shot, Box{mx - 6, my - 6, mx + 7, my + 7}, [&](int x, int y) {
          Rgb c = bare_shot.at(x, y);
          return c.r < 0xC8 && near(c, Rgb{c.r, c.r, c.r}, 8);
        });
    EXPECT_GT(grey, 5) << "line " << lines << " at " << mx << "," << my;
  }
  EXPECT_EQ(lines, 3);
  EXPECT_GT(text_at(0, 0, kWidth, 24), 150) << "the note";
  EXPECT_NE(
      svg.find("Classical scaling of \u221A(1 \u2212 likeness), stress-1 "),
      std::string::npos);

  if (::testing::Test::HasFailure()) {
    std::filesystem::copy_file(
        folder.file("map.svg.png"), "/tmp/pdstats-map-failure.png",
        std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << "screenshot kept as /tmp/pdstats-map-failure.png";
  }
}

}  // namespace
}  // namespace stats_test
