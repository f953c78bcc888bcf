#include "map_svg.h"

#include <algorithm>
#include <cmath>

#include "palette.h"
#include "plot_layout.h"
#include "svg_writer.h"
#include "ticks.h"

namespace stats {

namespace {

using plot::kAxisFont;
using plot::kPad;
using plot::kTickFont;
using plot::kTickLength;
using plot::num;
using plot::put;

constexpr double kWidth = 800, kHeight = 500;  // pdplot's default size
constexpr double kPointRadius = 4;
constexpr const char* kFonts =
    "DejaVu Sans, Liberation Sans, Arial, sans-serif";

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
  plot::Ticks xt =
      plot::choose_ticks(xs.low, xs.high, static_cast<int>(box_w / 80));
  plot::Ticks yt =
      plot::choose_ticks(ys.low, ys.high, static_cast<int>(box_h / 50));

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(kWidth),
      "\" height=\"", num(kHeight), "\" viewBox=\"0 0 ", num(kWidth), " ",
      num(kHeight), "\">\n");
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  // Step 3: grid, frame and ticks inside the box only.
  std::string grid, marks, labels;
  const double bottom = top + box_h, right = left + box_w;
  const double label_y = bottom + kTickLength + 4 + kTickFont - 2;
  for (std::size_t i = 0; i < xt.values.size(); ++i) {
    double x = std::round(px(xt.values[i]));
    if (x < left || x > right) continue;
    if (x > left && x < right)
      put(grid, "M", num(x), " ", num(top), "V", num(bottom));
    put(marks, "M", num(x), " ", num(bottom), "v", num(kTickLength));
    plot::text(labels, x, label_y, xt.labels[i], "middle");
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    double y = std::round(py(yt.values[i]));
    if (y < top || y > bottom) continue;
    if (y > top && y < bottom)
      put(grid, "M", num(left), " ", num(y), "H", num(right));
    put(marks, "M", num(left), " ", num(y), "h", num(-kTickLength));
    plot::text(labels, left - kTickLength - 4, y + 4, yt.labels[i], "end");
  }
  out += "<g fill=\"none\" shape-rendering=\"crispEdges\">\n";
  if (!grid.empty()) put(out, "<path stroke=\"#e4e4e4\" d=\"", grid, "\"/>\n");
  put(out, "<rect x=\"", num(left), "\" y=\"", num(top), "\" width=\"",
      num(box_w), "\" height=\"", num(box_h), "\" stroke=\"#444444\"/>\n");
  if (!marks.empty())
    put(out, "<path stroke=\"#444444\" d=\"", marks, "\"/>\n");
  out += "</g>\n";

  // Step 4: the points, then every label beside its point.
  out += "<g stroke=\"#ffffff\" stroke-width=\"1\">\n";
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    put(out, "<circle class=\"sample\" cx=\"", num(px(points(i, 0))),
        "\" cy=\"", num(py(points(i, 1))), "\" r=\"", num(kPointRadius),
        "\" fill=\"", plot::curve_colour(static_cast<std::size_t>(i)),
        "\"/>\n");
  }
  out += "</g>\n";
  put(out, "<g font-family=\"", kFonts, "\" font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    double x = px(points(i, 0)), y = py(points(i, 1));
    // Labels of points in the right part of the box go to their left.
    bool leftward = x > left + 0.7 * box_w;
    plot::text(out, leftward ? x - 7 : x + 7, y - 5,
               names[static_cast<std::size_t>(i)], leftward ? "end" : nullptr);
  }
  out += labels;
  plot::text(out, kPad, kPad + kTickFont - 1, note);
  plot::text(out, left + box_w / 2, label_y + 8 + kAxisFont, "Dimension 1",
             "middle", "font-size=\"13\"");
  plot::rotated_text(out, kPad + kAxisFont - 2, top + box_h / 2, -90,
                     "Dimension 2");
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace stats
