// The plot as a browser shows it: headless Chromium renders the SVG of two
// samples, and the screenshot's pixels are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_image.h"
#include "scratch_folder.h"

namespace plot_test {
namespace {

using TempFolder = test_support::ScratchFolder;
using test_support::run_program;
using test_support::RunResult;

constexpr int kWidth = 800, kHeight = 500;

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// $CHROMIUM if set, else chromium (Debian's name) or chromium-browser on
// PATH; empty when there is none.
std::string find_chromium() {
  if (const char* set = std::getenv("CHROMIUM"); set && *set) {
    return executable(set) ? set : "";
  }
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::vector<std::string> dirs;
  for (std::string d; std::getline(folders, d, ':');)
    dirs.push_back(d.empty() ? "." : d);
  for (const char* name : {"chromium", "chromium-browser"}) {
    for (const auto& d : dirs) {
      if (executable(d + "/" + name)) return d + "/" + name;
    }
  }
  return "";
}

// Renders `svg_path` at the plot's size; an error text, or "" and `image`.
std::string screenshot(const std::string& chromium, const TempFolder& folder,
                       const std::string& svg_path, Image& image) {
  std::string png = svg_path + ".png";
  std::string profile =
      folder.file("profile-" + std::filesystem::path(svg_path).stem().string());
  std::filesystem::create_directory(profile);
  std::vector<std::string> args{
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + profile,
      "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
      "--screenshot=" + png,
      "file://" + svg_path};
  // The sandbox refuses to start as root; users are not root.
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  RunResult r = run_program(args, folder.path(), 120);
  if (r.timed_out) return "chromium did not finish in 120 s";
  std::string error = read_png(png, image);
  if (!error.empty()) {
    return "no screenshot (" + error + "), chromium status " +
           std::to_string(r.status) + ": " + r.err.substr(0, 2000);
  }
  return "";
}

struct Box {
  int left, top, right, bottom;  // right and bottom excluded
};

bool near(Rgb a, Rgb b, int tolerance) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db <= tolerance * tolerance;
}

int count_pixels(const Image& im, Box box, auto&& wanted) {
  int n = 0;
  for (int y = std::max(0, box.top); y < std::min(im.height, box.bottom); ++y) {
    for (int x = std::max(0, box.left); x < std::min(im.width, box.right);
         ++x) {
      if (wanted(x, y)) ++n;
    }
  }
  return n;
}

TEST(PdplotInBrowser, TwoSamplesShowTheirCurvesAxesAndLabels) {
  std::string chromium = find_chromium();
  if (chromium.empty()) {
    GTEST_SKIP()
        << "chromium not found (set CHROMIUM or install Debian's "
           "chromium: plot/ci_setup.sh); the browser check did not run";
  }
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
  std::string bare = svg;
  std::size_t open_end = bare.find('>', bare.find("<svg"));
  ASSERT_NE(open_end, std::string::npos);
  bare.insert(open_end + 1, "<style>text{visibility:hidden}</style>");
  folder.write("bare.svg", bare);

  Image shot, bare_shot;
  std::string error =
      screenshot(chromium, folder, folder.file("plot.svg"), shot);
  ASSERT_EQ(error, "");
  error = screenshot(chromium, folder, folder.file("bare.svg"), bare_shot);
  ASSERT_EQ(error, "");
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
    return count_pixels(shot, box, [&](int x, int y) {
      Rgb a = shot.at(x, y);
      return !near(a, bare_shot.at(x, y), 60) &&
             std::min({a.r, a.g, a.b}) < 160;
    });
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
  if (chromium.empty()) {
    GTEST_SKIP() << "chromium not found (plot/ci_setup.sh installs it)";
  }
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
