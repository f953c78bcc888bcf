// The map as a browser shows it: headless Chromium renders pdstats' SVG
// of three samples, and the screenshot shows each point in its colour with
// its label beside it, and the note above the plot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_image.h"
#include "scratch_folder.h"

namespace stats_test {
namespace {

using plot_test::Image;
using plot_test::Rgb;
using test_support::RunResult;
using TempFolder = test_support::ScratchFolder;

constexpr int kWidth = 800, kHeight = 500;

// $CHROMIUM, else the first of Debian's and other distributions' names that
// `command -v` finds; empty when there is none.
std::string chromium() {
  if (const char* set = std::getenv("CHROMIUM"); set && *set) return set;
  RunResult r = test_support::run_program(
      {"sh", "-c", "command -v chromium || command -v chromium-browser"});
  std::string path = r.out.substr(0, r.out.find('\n'));
  return r.status == 0 ? path : "";
}

// The picture at `svg` as a PNG screenshot, or the reason there is none.
std::string render(const TempFolder& folder, const std::string& svg,
                   Image& image) {
  std::string png = folder.file(svg + ".png");
  std::vector<std::string> args{
      chromium(),
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + folder.file("chromium-" + svg),
      "--window-size=800,500",
      "--screenshot=" + png,
      "file://" + folder.file(svg)};
  // Chromium's sandbox will not start as root.
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  RunResult r = test_support::run_program(args, folder.path(), 120);
  if (r.timed_out) return "chromium did not finish in 120 s";
  std::string error = plot_test::read_png(png, image);
  return error.empty() ? "" : error + ": " + r.err.substr(0, 1000);
}

bool close_to(Rgb a, Rgb b, int tolerance) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db <= tolerance * tolerance;
}

// Pixels in [x0, x1) x [y0, y1) for which `wanted` holds.
template <class Wanted>
int pixels(const Image& im, int x0, int y0, int x1, int y1, Wanted wanted) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(im.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x)
      if (wanted(x, y)) ++n;
  return n;
}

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
  if (chromium().empty()) {
    GTEST_SKIP()
        << "chromium not found (set CHROMIUM or install Debian's "
           "chromium: plot/ci_setup.sh); the browser check did not run";
  }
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
  std::string bare = svg;
  bare.insert(bare.find('>', bare.find("<svg")) + 1,
              "<style>text{visibility:hidden}</style>");
  folder.write("bare.svg", bare);

  Image shot, bare_shot;
  ASSERT_EQ(render(folder, "map.svg", shot), "");
  ASSERT_EQ(render(folder, "bare.svg", bare_shot), "");
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);

  auto text_at = [&](int x0, int y0, int x1, int y1) {
    return pixels(shot, x0, y0, x1, y1, [&](int x, int y) {
      Rgb a = shot.at(x, y);
      return !close_to(a, bare_shot.at(x, y), 60) &&
             std::min({a.r, a.g, a.b}) < 160;
    });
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
    int dots = pixels(shot, cx - 5, cy - 5, cx + 6, cy + 6, [&](int x, int y) {
      return close_to(shot.at(x, y), palette[k], 40);
    });
    EXPECT_GT(dots, 20) << "point " << k << " at " << cx << "," << cy;
    EXPECT_GT(text_at(cx - 60, cy - 20, cx + 60, cy), 20) << "label " << k;
  }
  EXPECT_EQ(k, 3);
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
