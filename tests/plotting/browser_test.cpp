// The plot as a browser shows it: headless Chromium renders the SVG of two
// samples, and the screenshot's pixels are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "headless_browser.h"
#include "png_image.h"
#include "scratch_folder.h"

namespace plot_test {
namespace {

using TempFolder = test_support::ScratchFolder;
using test_support::Box;
using test_support::count_pixels;
using test_support::find_chromium;
using test_support::Image;
using test_support::near;
using test_support::read_png;
using test_support::Rgb;
using test_support::run_program;
using test_support::RunResult;

constexpr int kWidth = 800, kHeight = 500;

// Renders `svg_path` at the plot's size; an error text, or "" and `image`.
std::string screenshot(const std::string& chromium, const TempFolder& folder,
                       const std::string& svg_path, Image& image) {
  return test_support::screenshot(chromium, folder, svg_path, kWidth, kHeight,
                                  image);
}

TEST(PdplotInBrowser, TwoSamplesShowTheirCurvesAxesAndLabels) {
  std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << test_support::kNoChromium;
  TempFolder folder;
  for (const char* name : {"sample_a.prob", "sample_b.prob"}) {
    std::filesystem::copy_file(std::string(PLOT_FIXTURES) + "/" + name,
                               folder.file(name));
  }
  RunResult made = run_program({PDPLOT_EXE, "sample_a.prob", "sample_b.prob",
                                "--title", "Two samples", "-o", "plot.svg"},
                               folder.path());
  ASSERT_EQ(made.status, 0) << made.err;
  std::string svg = folder.read("plot.svg");

  // The same plot with every text hidden shows where the labels are.
  Image shot, bare_shot;
  ASSERT_EQ(test_support::screenshots_with_text_hidden(
                chromium, folder, "plot.svg", kWidth, kHeight, shot, bare_shot),
            "");
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  ASSERT_EQ(bare_shot.width, kWidth);

  // The plot area, from the clip rectangle (2 px larger than the frame).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m,
      std::regex(
          "<clipPath id=\"plot-area\"><rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" "
          "width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
  int cx = std::stoi(m[1]), cy = std::stoi(m[2]);
  Box plot{cx + 3, cy + 3, cx + std::stoi(m[3]) - 3, cy + std::stoi(m[4]) - 3};
  ASSERT_GT(plot.right - plot.left, 400);
  ASSERT_GT(plot.bottom - plot.top, 250);

  // Each sample's colour is drawn inside the plot area, density and
  // cumulative curves together.
  const Rgb blue{0x00, 0x72, 0xB2}, vermillion{0xD5, 0x5E, 0x00};
  for (Rgb colour : {blue, vermillion}) {
    int n = count_pixels(shot, plot, [&](int x, int y) {
      return near(shot.at(x, y), colour, 40);
    });
    EXPECT_GT(n, 400) << "pixels of " << colour.r << "," << colour.g << ","
                      << colour.b;
  }
  // Not blank: ink (not white, not the pale grid) over a fair share of it.
  int ink = count_pixels(shot, plot, [&](int x, int y) {
    Rgb p = shot.at(x, y);
    return std::min({p.r, p.g, p.b}) < 200;
  });
  EXPECT_GT(ink, (plot.right - plot.left) * (plot.bottom - plot.top) / 100);

  // Text shows around the plot: tick labels below, left and right, the
  // legend and title above.
  auto text_pixels = [&](Box box) {
    return test_support::text_pixels(shot, bare_shot, box);
  };
  const int frame_left = cx + 2, frame_top = cy + 2;
  const int frame_right = cx + std::stoi(m[3]) - 2,
            frame_bottom = cy + std::stoi(m[4]) - 2;
  EXPECT_GT(text_pixels(
                {frame_left - 10, frame_bottom + 4, frame_right + 10, kHeight}),
            150)
      << "x labels";
  EXPECT_GT(text_pixels({0, frame_top - 8, frame_left - 4, frame_bottom + 8}),
            100)
      << "density labels";
  EXPECT_GT(
      text_pixels({frame_right + 4, frame_top - 8, kWidth, frame_bottom + 8}),
      100)
      << "percent labels";
  EXPECT_GT(text_pixels({0, 0, kWidth, frame_top - 2}), 200)
      << "title and legend";
  // And nothing but text differs.
  EXPECT_EQ(text_pixels(plot), 0);

  if (::testing::Test::HasFailure()) {
    std::filesystem::copy_file(
        folder.file("plot.svg.png"), "/tmp/pdplot-browser-failure.png",
        std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << "screenshot kept as /tmp/pdplot-browser-failure.png";
  }
}

// The clip rectangles of a stacked plot, one a panel, as frames (the clip
// is 2 px larger on each side).
std::vector<Box> panel_frames(const std::string& svg) {
  std::vector<Box> frames;
  std::regex clip(
      "<clipPath id=\"plot-area[-0-9]*\"><rect x=\"([0-9.]+)\" "
      "y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), clip);
       it != std::sregex_iterator(); ++it) {
    int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]);
    frames.push_back({x + 2, y + 2, x + std::stoi((*it)[3]) - 2,
                      y + std::stoi((*it)[4]) - 2});
  }
  return frames;
}

const Rgb kBlue{0x00, 0x72, 0xB2}, kVermillion{0xD5, 0x5E, 0x00};

// Two stacked samples with rugs and peaks, as an image `scale` times the
// SVG's size: each colour in its own panel only, rug ticks in the strip at
// each panel's foot, the peak labels' text above the curves.
void check_stacked_picture(const Image& im, const std::vector<Box>& frames,
                           int scale, const std::string& what) {
  ASSERT_EQ(frames.size(), 2u) << what;
  ASSERT_EQ(im.width, kWidth * scale) << what;
  ASSERT_EQ(im.height, kHeight * scale) << what;
  auto scaled = [&](Box b) {
    return Box{b.left * scale, b.top * scale, b.right * scale,
               b.bottom * scale};
  };
  auto pixels_of = [&](Box b, Rgb colour) {
    return count_pixels(im, scaled(b), [&](int x, int y) {
      return near(im.at(x, y), colour, 40);
    });
  };
  const Rgb colours[] = {kBlue, kVermillion};
  for (int k = 0; k < 2; ++k) {
    Box inner{frames[k].left + 2, frames[k].top + 2, frames[k].right - 2,
              frames[k].bottom - 2};
    EXPECT_GT(pixels_of(inner, colours[k]), 300 * scale * scale)
        << what << ": panel " << k << " curves";
    EXPECT_LT(pixels_of(inner, colours[1 - k]), 5 * scale * scale)
        << what << ": panel " << k << " shows the other sample";
    Box rug{inner.left, inner.bottom - 8, inner.right, inner.bottom};
    EXPECT_GT(pixels_of(rug, colours[k]), 4 * scale * scale)
        << what << ": panel " << k << " rug";
    // Dark text inside the frame: the panel's name and its peak labels.
    int text = count_pixels(im, scaled(inner), [&](int x, int y) {
      Rgb p = im.at(x, y);
      return std::max({p.r, p.g, p.b}) < 90;
    });
    EXPECT_GT(text, 80 * scale * scale) << what << ": panel " << k << " text";
  }
}

struct StackedPlot {
  TempFolder folder;
  std::string svg;
  std::vector<Box> frames;
  StackedPlot() {
    for (const char* name :
         {"zircon_a.prob", "zircon_a", "zircon_b.prob", "zircon_b"}) {
      std::filesystem::copy_file(std::string(PLOT_FIXTURES) + "/" + name,
                                 folder.file(name));
    }
    svg = draw("plot.svg", {});
    frames = panel_frames(svg);
  }
  // The picture at `name`, read back.
  std::string draw(const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args{PDPLOT_EXE,
                                  "zircon_a.prob",
                                  "zircon_b.prob",
                                  "--stack",
                                  "--rug",
                                  "--peaks",
                                  "-o",
                                  name};
    args.insert(args.end(), more.begin(), more.end());
    RunResult r = run_program(args, folder.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return folder.read(name);
  }
};

TEST(PdplotInBrowser, StackedSamplesWithRugsAndPeaks) {
  std::string chromium = find_chromium();
  if (chromium.empty()) GTEST_SKIP() << test_support::kNoChromium;
  StackedPlot plot;
  Image shot;
  ASSERT_EQ(
      screenshot(chromium, plot.folder, plot.folder.file("plot.svg"), shot),
      "");
  check_stacked_picture(shot, plot.frames, 1, "browser");
}

TEST(PdplotPictures, PngAtTwoResolutions) {
  if (!PDPLOT_PICTURES) {
    GTEST_SKIP() << "pdplot was built without librsvg and cairo "
                    "(plot/ci_setup.sh installs them); PNG not checked";
  }
  StackedPlot plot;
  for (int scale : {1, 2}) {
    plot.draw("plot.png", {"--dpi", std::to_string(96 * scale)});
    Image im;
    ASSERT_EQ(read_png(plot.folder.file("plot.png"), im), "");
    check_stacked_picture(im, plot.frames, scale,
                          "PNG at " + std::to_string(96 * scale) + " dpi");
  }
}

TEST(PdplotPictures, PdfReadBackByPdftoppm) {
  if (!PDPLOT_PICTURES) {
    GTEST_SKIP() << "pdplot was built without librsvg and cairo "
                    "(plot/ci_setup.sh installs them); PDF not checked";
  }
  StackedPlot plot;
  std::string pdf = plot.draw("plot.pdf", {});
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  RunResult page = run_program(
      {"pdftoppm", "-png", "-r", "96", "-singlefile", "plot.pdf", "page"},
      plot.folder.path());
  if (page.status == 127 || page.status == -1) {
    GTEST_SKIP() << "pdftoppm not found (poppler-utils; plot/ci_setup.sh "
                    "installs it); PDF not checked";
  }
  ASSERT_EQ(page.status, 0) << page.err;
  Image im;
  ASSERT_EQ(read_png(plot.folder.file("page.png"), im), "");
  // The page is 600 by 375 points: at 96 dots an inch, the SVG's pixels.
  check_stacked_picture(im, plot.frames, 1, "PDF");
}

}  // namespace
}  // namespace plot_test
