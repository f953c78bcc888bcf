// The map's picture: the lines to each sample's nearest neighbours, the
// labels placed where they cover nothing, and the Shepard plot.
#include "statistics/map_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "figure/svg_writer.h"

namespace statistics {
namespace {

bool intersect(const PixelBox& a, const PixelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

// Whether the box covers any part of the disc.
bool covers(const PixelBox& box, const Eigen::Vector2d& centre) {
  double x = std::clamp(centre.x(), box.left, box.right);
  double y = std::clamp(centre.y(), box.top, box.bottom);
  return std::hypot(x - centre.x(), y - centre.y()) < kMapPointRadius;
}

TEST(NeighbourLines, NearestSolidSecondDashedEachPairOnce) {
  // Samples at 0, 1, 3 and 7 on a line.
  const double at[] = {0, 1, 3, 7};
  Eigen::MatrixXd d(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) d(i, j) = std::abs(at[i] - at[j]);
  std::vector<std::tuple<std::size_t, std::size_t, bool>> got;
  for (const NeighbourLine& l : neighbour_lines(d))
    got.emplace_back(l.a, l.b, l.nearest);
  // 0 and 1 are each other's nearest: one line. 1-2 is 2's nearest and 1's
  // second: solid. 0-2 is the second of both: dashed.
  std::vector<std::tuple<std::size_t, std::size_t, bool>> want{
      {0, 1, true}, {0, 2, false}, {1, 2, true}, {1, 3, false}, {2, 3, true}};
  EXPECT_EQ(got, want);
}

TEST(PlaceLabels, CrowdedPointsGetLabelsThatCoverNothing) {
  // Rows of points closer than a label is wide, a second row a label's
  // height below the first, and a tight cluster: a label to the right of
  // each point would cover the next point.
  std::vector<Eigen::Vector2d> points;
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < 6; ++k)
      points.emplace_back(200 + 24 * k, 200 + 22 * row);
  }
  for (auto [x, y] : {std::pair{500.0, 300.0},
                      {512, 296},
                      {506, 312},
                      {494, 290},
                      {520, 310}})
    points.emplace_back(x, y);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < points.size(); ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "S%02zu", i + 1);
    names.emplace_back(name);
  }
  const figure::AxesBox frame{100, 50, 600, 400};
  std::vector<PlacedLabel> labels = place_labels(points, names, frame);
  ASSERT_EQ(labels.size(), points.size());
  int right = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const PixelBox& box = labels[i].box;
    SCOPED_TRACE(names[i]);
    EXPECT_NEAR(box.right - box.left,
                figure::text_width(names[i], figure::kTickFont), 1e-9);
    EXPECT_GE(box.left, frame.left);
    EXPECT_LE(box.right, frame.right());
    for (std::size_t j = 0; j < labels.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(intersect(box, labels[j].box)) << names[j];
      }
    }
    for (std::size_t j = 0; j < points.size(); ++j)
      EXPECT_FALSE(covers(box, points[j])) << "point of " << names[j];
    if (box.left > points[i].x() && labels[i].y > points[i].y()) ++right;
  }
  EXPECT_LT(right, static_cast<int>(labels.size()));  // the crowd moved some
}

TEST(PlaceLabels, TheFrameTurnsALabelAndTheLeastOverlapWins) {
  const figure::AxesBox frame{100, 50, 600, 400};
  // At the right edge the label goes left; at the top right corner below.
  std::vector<PlacedLabel> edge =
      place_labels({{695, 250}, {695, 54}}, {"edge", "corner"}, frame);
  EXPECT_STREQ(edge[0].anchor, "end");
  EXPECT_LT(edge[0].box.right, 695);
  EXPECT_GT(edge[1].box.top, 54);
  // No place fits a frame narrower than the label: the one with the most
  // of it inside (to the left: 15 of its 45 px, against 1 px to the right).
  const figure::AxesBox narrow{0, 0, 30, 14};
  PlacedLabel squeezed = place_labels({{22, 7}}, {"abcdef"}, narrow)[0];
  EXPECT_STREQ(squeezed.anchor, "end");
  EXPECT_DOUBLE_EQ(squeezed.box.right, 22 - kMapPointRadius - 3);
}

TEST(MapPicture, LinesUnderThePointsLabelsWhereThePlacementPutsThem) {
  Eigen::MatrixXd points(3, 2);
  points << 0, 0, 1, 0.1, 0.4, 1;
  Eigen::MatrixXd d(3, 3);
  d << 0, 1, 2, 1, 0, 1.5, 2, 1.5, 0;
  std::string svg = render_map_svg({"a", "b", "c"}, points, d, "note");
  std::size_t line = svg.find("<line class=\"nearest\"");
  ASSERT_NE(line, std::string::npos);
  EXPECT_LT(line, svg.find("<circle"));
  // a-b both ways and b-c, c's nearest: two solid lines; a-c dashed.
  std::regex lines("<line class=\"(nearest|second)\"");
  std::vector<std::string> kinds;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), lines);
       it != std::sregex_iterator(); ++it)
    kinds.push_back((*it)[1]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"nearest", "second", "nearest"}));
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
  std::regex label("<text x=\"[0-9.]+\" y=\"[0-9.]+\"[^>]*class=\"label\">");
  EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), label),
                          std::sregex_iterator()),
            3);
}

TEST(ShepardPlot, EachPairAPointAndTheFitAsStepsOrALine) {
  Eigen::MatrixXd d(3, 3), distances(3, 3), fit(3, 3);
  d << 0, 1, 2, 1, 0, 3, 2, 3, 0;
  distances << 0, 0.5, 0.4, 0.5, 0, 1, 0.4, 1, 0;
  fit << 0, 0.45, 0.45, 0.45, 0, 1, 0.45, 1, 0;
  std::string steps = render_shepard_svg(d, distances, fit, true, "D", "note");
  std::regex pair("<circle class=\"pair\"");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(steps.begin(), steps.end(), pair),
                    std::sregex_iterator()),
      3);
  // Two levels: one rise, drawn as a horizontal run then a vertical step.
  std::smatch path;
  ASSERT_TRUE(std::regex_search(
      steps, path, std::regex("class=\"fit\"[^>]* d=\"([^\"]+)\"")));
  EXPECT_TRUE(std::regex_match(
      path[1].str(), std::regex("M[0-9.]+ [0-9.]+H[0-9.]+V[0-9.]+H[0-9.]+")))
      << path[1];
  std::string line = render_shepard_svg(d, distances, d * 0.4, false, "D", "n");
  ASSERT_TRUE(std::regex_search(
      line, path, std::regex("class=\"fit\"[^>]* d=\"([^\"]+)\"")));
  EXPECT_TRUE(std::regex_match(path[1].str(),
                               std::regex("M[0-9.]+ [0-9.]+L[0-9.]+ [0-9.]+")))
      << path[1];
  EXPECT_NE(line.find(">Dissimilarity, D<"), std::string::npos);
}

}  // namespace
}  // namespace statistics
