// The pictures of map, drawn as SVG: the samples' points with the lines to
// their nearest neighbours, and the Shepard plot of the map's fit.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "figure/axes_box.h"

namespace statistics {

// The pictures' size in pixels, pdplot's default.
inline constexpr int kMapWidth = 800, kMapHeight = 500;

// A line of the map from a sample to one of its two nearest neighbours by
// the dissimilarities (not by the map): solid to the nearest, dashed to
// the second nearest. A pair joined both ways is one line, solid where
// either one is the other's nearest.
struct NeighbourLine {
  std::size_t a, b;  // a < b
  bool nearest;
};

// Every sample's lines, in the order of the pairs (a, then b); of equal
// dissimilarities the sample listed first is the nearer.
std::vector<NeighbourLine> neighbour_lines(
    const Eigen::MatrixXd& dissimilarity);

// A rectangle in pixels, y downwards.
struct PixelBox {
  double left, top, right, bottom;
};

// A label placed beside its point: where its text goes and the box it is
// taken to fill.
struct PlacedLabel {
  double x, y;         // the text's anchor point, on its baseline
  const char* anchor;  // "start", "middle" or "end"
  PixelBox box;
};

// The point of a sample drawn with this radius, in pixels.
inline constexpr double kMapPointRadius = 4;

// One label a point, each tried in turn, in the points' order, at its
// right, left, above, below and at the four diagonals, and put at the
// first place that covers no point and no label placed before and stays
// inside the frame; where none is free, at the place that overlaps the
// least (the first of equals). Label boxes are figure::text_width wide and
// one tick font high.
std::vector<PlacedLabel> place_labels(
    const std::vector<Eigen::Vector2d>& points,
    const std::vector<std::string>& names, const figure::AxesBox& frame);

// The pictures' words where the defaults will not do: a title above the
// picture (none where empty) and the y axis's title (the picture's own
// where empty).
struct MapPictureText {
  std::string title;
  std::string ylabel;
};

// The margin in pixels between the Shepard plot's frame and its data: no
// point is drawn nearer the frame than this less its radius.
inline constexpr double kShepardMargin = 10;

// The map as one self-contained SVG document with pdplot's look, drawn by
// the suite's figure library: one labelled point a sample in its palette,
// each joined to its nearest neighbours in grey under the points, both
// axes on one scale so that distances on the picture are the map's, and
// the note (the metric, the method and the stress) above the plot.
std::string render_map_svg(const std::vector<std::string>& names,
                           const Eigen::MatrixXd& points,
                           const Eigen::MatrixXd& dissimilarity,
                           const std::string& note,
                           const MapPictureText& text = {});

// The Shepard plot of a map: for each pair its dissimilarity (x) against
// its distance on the map (y), and the fit the stress is measured against
// (n x n, as Scaling holds it) as a step line through the pairs in the
// order of their dissimilarities (non-metric) or the straight line of the
// fitted factor (classical), both inside kShepardMargin of the frame.
std::string render_shepard_svg(const Eigen::MatrixXd& dissimilarity,
                               const Eigen::MatrixXd& distances,
                               const Eigen::MatrixXd& fit, bool step,
                               const std::string& dissimilarity_name,
                               const std::string& note,
                               const MapPictureText& text = {});

}  // namespace statistics
