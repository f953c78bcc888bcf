#include "stats/map_svg.h"

#include <algorithm>
#include <cmath>

#include "figure/axes_box.h"
#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "figure/ticks.h"

namespace stats {

namespace {

using figure::kAxisFont;
using figure::kPad;
using figure::kTickFont;
using figure::kTickLength;
using figure::num;
using figure::put;

constexpr double kWidth = kMapWidth, kHeight = kMapHeight;
constexpr double kPointRadius = 4;

struct Span {
  double low, high;
  double size() const { return high - low; }
};

// The data's span with a margin, at least a small one when the points
// coincide.
Span padded(const Eigen::VectorXd& v) {
  double low = v.minCoeff(), high = v.maxCoeff();
  double margin = std::max(0.08 * (high - low), 1e-9);
  return {low - margin, high + margin};
}

// Widens the span about its middle to the given size.
Span widened(Span s, double size) {
  double mid = (s.low + s.high) / 2;
  return {mid - size / 2, mid + size / 2};
}

}  // namespace

std::string render_map_svg(const std::vector<std::string>& names,
                           const Eigen::MatrixXd& points,
                           const std::string& note) {
  // Step 1: the plot box below the note, room for labels around it.
  const double top = kPad + kTickFont + 12;
  const double left =
      kPad + kAxisFont + 8 + 6 * 0.62 * kTickFont + kTickLength + 4;
  const double bottom_margin =
      kTickLength + 4 + kTickFont + 8 + kAxisFont + kPad;
  const double box_w = std::round(kWidth - left - kPad - 12);
  const double box_h = std::round(kHeight - top - bottom_margin);

  // Step 2: one scale for both axes: the span that needs more pixels a unit
  // sets it, the other widens.
  Span xs = padded(points.col(0)), ys = padded(points.col(1));
  double per_unit = std::min(box_w / xs.size(), box_h / ys.size());
  xs = widened(xs, box_w / per_unit);
  ys = widened(ys, box_h / per_unit);
  auto px = [&](double x) { return left + (x - xs.low) * per_unit; };
  auto py = [&](double y) { return top + box_h - (y - ys.low) * per_unit; };
  figure::Ticks xt =
      figure::choose_ticks(xs.low, xs.high, static_cast<int>(box_w / 80));
  figure::Ticks yt =
      figure::choose_ticks(ys.low, ys.high, static_cast<int>(box_h / 50));

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(kWidth),
      "\" height=\"", num(kHeight), "\" viewBox=\"0 0 ", num(kWidth), " ",
      num(kHeight), "\">\n");
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  // Step 3: grid, frame and ticks inside the box only.
  std::string labels;
  const figure::AxesBox box{left, top, box_w, box_h};
  figure::AxesPaths axes;
  const double label_y = box.bottom() + kTickLength + 4 + kTickFont - 2;
  for (std::size_t i = 0; i < xt.values.size(); ++i) {
    double x = std::round(px(xt.values[i]));
    if (x < box.left || x > box.right()) continue;
    axes.x_tick(box, x, true);
    figure::text(labels, x, label_y, xt.labels[i], "middle");
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    double y = std::round(py(yt.values[i]));
    if (y < box.top || y > box.bottom()) continue;
    axes.y_tick(box, y);
    figure::text(labels, box.left - kTickLength - 4, y + 4, yt.labels[i],
                 "end");
  }
  axes.frame(box);
  axes.draw(out);

  // Step 4: the points, then every label beside its point.
  out += "<g stroke=\"#ffffff\" stroke-width=\"1\">\n";
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    put(out, "<circle class=\"sample\" cx=\"", num(px(points(i, 0))),
        "\" cy=\"", num(py(points(i, 1))), "\" r=\"", num(kPointRadius),
        "\" fill=\"", figure::curve_colour(static_cast<std::size_t>(i)),
        "\"/>\n");
  }
  out += "</g>\n";
  put(out, "<g font-family=\"", figure::kFontFamily, "\" font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    double x = px(points(i, 0)), y = py(points(i, 1));
    // Labels of points in the right part of the box go to their left.
    bool leftward = x > left + 0.7 * box_w;
    figure::text(out, leftward ? x - 7 : x + 7, y - 5,
                 names[static_cast<std::size_t>(i)],
                 leftward ? "end" : nullptr);
  }
  out += labels;
  figure::text(out, kPad, kPad + kTickFont - 1, note);
  figure::text(out, left + box_w / 2, label_y + 8 + kAxisFont, "Dimension 1",
               "middle", "font-size=\"13\"");
  figure::rotated_text(out, kPad + kAxisFont - 2, top + box_h / 2, -90,
                       "Dimension 2");
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace stats
