// The picture of map: the samples' points drawn as SVG.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

namespace stats {

// The map as one self-contained SVG document with pdplot's look, drawn by
// the suite's figure library: one labelled point a sample in its palette,
// both axes on one scale so that distances on the picture are the map's,
// and the note (the metric, the method and the stress) above the plot.
// The picture's size in pixels, pdplot's default.
inline constexpr int kMapWidth = 800, kMapHeight = 500;

std::string render_map_svg(const std::vector<std::string>& names,
                           const Eigen::MatrixXd& points,
                           const std::string& note);

}  // namespace stats
