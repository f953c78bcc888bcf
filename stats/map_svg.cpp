#include "map_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "svg_plot.h"
#include "ticks.h"
#include "xml_text.h"

namespace stats {

namespace {

// pdplot's sizes and fonts.
constexpr double kWidth = 800, kHeight = 500;
constexpr int kTickFont = 12;
constexpr int kAxisFont = 13;
constexpr int kPad = 10;
constexpr int kTickLength = 5;
constexpr double kPointRadius = 4;
constexpr const char* kFonts =
    "DejaVu Sans, Liberation Sans, Arial, sans-serif";

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

template <typename... Pieces>
void put(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
}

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
    put(labels, "<text x=\"", num(x), "\" y=\"", num(label_y),
        "\" text-anchor=\"middle\">", plot::xml_text(xt.labels[i]),
        "</text>\n");
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    double y = std::round(py(yt.values[i]));
    if (y < top || y > bottom) continue;
    if (y > top && y < bottom)
      put(grid, "M", num(left), " ", num(y), "H", num(right));
    put(marks, "M", num(left), " ", num(y), "h", num(-kTickLength));
    put(labels, "<text x=\"", num(left - kTickLength - 4), "\" y=\"",
        num(y + 4), "\" text-anchor=\"end\">", plot::xml_text(yt.labels[i]),
        "</text>\n");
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
    put(out, "<text x=\"", num(leftward ? x - 7 : x + 7), "\" y=\"", num(y - 5),
        "\"", leftward ? " text-anchor=\"end\"" : "", ">",
        plot::xml_text(names[static_cast<std::size_t>(i)]), "</text>\n");
  }
  out += labels;
  put(out, "<text x=\"", num(kPad), "\" y=\"", num(kPad + kTickFont - 1), "\">",
      plot::xml_text(note), "</text>\n");
  put(out, "<text x=\"", num(left + box_w / 2), "\" y=\"",
      num(label_y + 8 + kAxisFont), "\" text-anchor=\"middle\" font-size=\"",
      std::to_string(kAxisFont), "\">Dimension 1</text>\n");
  put(out, "<text transform=\"translate(", num(kPad + kAxisFont - 2), " ",
      num(top + box_h / 2),
      ") rotate(-90)\" text-anchor=\"middle\" font-size=\"",
      std::to_string(kAxisFont), "\">Dimension 2</text>\n");
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace stats
