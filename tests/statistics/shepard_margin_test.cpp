// The Shepard plot leaves a margin between its frame and its points: the
// largest pair is not on the frame's corner, the least not on its sides.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <regex>
#include <string>

#include "statistics/map_svg.h"

namespace statistics {
namespace {

struct Frame {
  double left, top, right, bottom;
};

// The plot's frame: its first rectangle with a stroke.
Frame frame_of(const std::string& svg) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      svg, m,
      std::regex("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" "
                 "height=\"([0-9.]+)\" stroke=")));
  double x = std::stod(m[1]), y = std::stod(m[2]);
  return {x, y, x + std::stod(m[3]), y + std::stod(m[4])};
}

TEST(ShepardMargin, EveryPointInsideTheFrameByAMargin) {
  // Dissimilarities and distances whose largest fall on a tick: without a
  // margin the largest pair is drawn on the frame's top right corner and
  // the least (0) on its left side.
  struct Case {
    double scale;
    bool step;
    const char* title;
  } cases[] = {{1, true, ""}, {0.5, false, ""}, {100, true, "A title"}};
  for (const Case& c : cases) {
    Eigen::MatrixXd d(3, 3), distances(3, 3);
    d << 0, 0, 1, 0, 0, 0.5, 1, 0.5, 0;
    d *= c.scale;
    distances = d * 0.5;
    std::string svg = render_shepard_svg(d, distances, distances, c.step, "D",
                                         "note", {c.title, ""});
    const Frame f = frame_of(svg);
    std::regex pair("class=\"pair\" cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"3\"");
    int seen = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), pair);
         it != std::sregex_iterator(); ++it, ++seen) {
      double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
      EXPECT_GE(x - 3, f.left + kShepardMargin - 3) << c.scale;
      EXPECT_LE(x + 3, f.right - kShepardMargin + 3) << c.scale;
      EXPECT_GE(y - 3, f.top + kShepardMargin - 3) << c.scale;
      EXPECT_LE(y + 3, f.bottom - kShepardMargin + 3) << c.scale;
      EXPECT_GT(x - 3, f.left) << c.scale;
      EXPECT_LT(y + 3, f.bottom) << c.scale;
    }
    EXPECT_EQ(seen, 3);
    if (*c.title) {
      EXPECT_NE(svg.find(std::string(">") + c.title + "</text>"),
                std::string::npos);
    }
  }
}

TEST(ShepardMargin, TheYTitleIsTheCallersWhereGiven) {
  Eigen::MatrixXd d(2, 2);
  d << 0, 1, 1, 0;
  EXPECT_NE(render_shepard_svg(d, d, d, false, "D", "n")
                .find(">Distance on the map</text>"),
            std::string::npos);
  EXPECT_NE(render_shepard_svg(d, d, d, false, "D", "n", {"", "Map distance"})
                .find(">Map distance</text>"),
            std::string::npos);
}

}  // namespace
}  // namespace statistics
