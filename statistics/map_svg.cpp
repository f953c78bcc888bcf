#include "statistics/map_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "figure/ticks.h"

namespace statistics {

namespace {

using figure::kAxisFont;
using figure::kPad;
using figure::kTickFont;
using figure::kTickLength;
using figure::num;
using figure::put;

constexpr double kWidth = kMapWidth, kHeight = kMapHeight;
constexpr const char* kNeighbourDash = "4 3";

// The band a title takes above the note.
constexpr double kTitleBand = 24;

// The plot box below the note (and the title), with room for the tick
// labels and the axis titles around it: the same in both pictures.
figure::AxesBox plot_box(bool titled) {
  const double top = kPad + kTickFont + 12 + (titled ? kTitleBand : 0);
  // Whole pixels, so that ticks at the box's ends are drawn.
  const double left =
      std::round(kPad + kAxisFont + 8 + 6 * 0.62 * kTickFont + kTickLength + 4);
  const double bottom_margin =
      kTickLength + 4 + kTickFont + 8 + kAxisFont + kPad;
  return {left, top, std::round(kWidth - left - kPad - 12),
          std::round(kHeight - top - bottom_margin)};
}

double tick_label_y(const figure::AxesBox& box) {
  return box.bottom() + kTickLength + 4 + kTickFont - 2;
}

void open_svg(std::string& out) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(kWidth),
      "\" height=\"", num(kHeight), "\" viewBox=\"0 0 ", num(kWidth), " ",
      num(kHeight), "\">\n");
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

// Grid, frame and ticks of the box, drawn into `out`; the tick labels go
// into `labels`. `px` and `py` take data to pixels.
template <typename Px, typename Py>
void draw_axes(std::string& out, std::string& labels,
               const figure::AxesBox& box, const figure::Ticks& xt,
               const figure::Ticks& yt, const Px& px, const Py& py) {
  figure::AxesPaths axes;
  const double label_y = tick_label_y(box);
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
}

// The text group: tick labels, the note above the plot and both axis
// titles; closes the document.
void close_svg(std::string& out, const std::string& labels,
               const figure::AxesBox& box, const std::string& note,
               const std::string& x_title, const std::string& y_title,
               const std::string& title) {
  put(out, "<g font-family=\"", figure::kFontFamily, "\" font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  out += labels;
  const double below = title.empty() ? 0 : kTitleBand;
  if (!title.empty()) {
    figure::text(out, kWidth / 2, kPad + figure::kTitleFont - 2, title,
                 "middle", "font-size=\"16\" font-weight=\"bold\"");
  }
  figure::text(out, kPad, below + kPad + kTickFont - 1, note);
  figure::text(out, box.left + box.width / 2, tick_label_y(box) + 8 + kAxisFont,
               x_title, "middle", "font-size=\"13\"");
  figure::rotated_text(out, kPad + kAxisFont - 2, box.top + box.height / 2, -90,
                       y_title);
  out += "</g>\n</svg>\n";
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

// Label boxes: one tick font high, the baseline kAscent below the top.
constexpr double kLabelHeight = kTickFont;
constexpr double kAscent = 9;
// The gap between a point's centre and a label beside, above or below it,
// and at a diagonal (both ways).
constexpr double kGap = kMapPointRadius + 3;
constexpr double kDiagonalGap = kMapPointRadius + 1;
// Half the side of the square a point is taken to fill.
constexpr double kPointHalf = kMapPointRadius + 1;

double overlap(const PixelBox& a, const PixelBox& b) {
  double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

double area(const PixelBox& a) {
  return (a.right - a.left) * (a.bottom - a.top);
}

// The label of width w at its k-th place around (x, y): right, left,
// above, below, then above right, above left, below right, below left.
PlacedLabel candidate(int k, double x, double y, double w) {
  switch (k) {
    case 0:
      return {
          x + kGap,
          y + kAscent - kLabelHeight / 2,
          "start",
          {x + kGap, y - kLabelHeight / 2, x + kGap + w, y + kLabelHeight / 2}};
    case 1:
      return {
          x - kGap,
          y + kAscent - kLabelHeight / 2,
          "end",
          {x - kGap - w, y - kLabelHeight / 2, x - kGap, y + kLabelHeight / 2}};
    case 2:
      return {x,
              y - kGap - kLabelHeight + kAscent,
              "middle",
              {x - w / 2, y - kGap - kLabelHeight, x + w / 2, y - kGap}};
    case 3:
      return {x,
              y + kGap + kAscent,
              "middle",
              {x - w / 2, y + kGap, x + w / 2, y + kGap + kLabelHeight}};
    case 4:
      return {x + kDiagonalGap,
              y - kDiagonalGap - kLabelHeight + kAscent,
              "start",
              {x + kDiagonalGap, y - kDiagonalGap - kLabelHeight,
               x + kDiagonalGap + w, y - kDiagonalGap}};
    case 5:
      return {x - kDiagonalGap,
              y - kDiagonalGap - kLabelHeight + kAscent,
              "end",
              {x - kDiagonalGap - w, y - kDiagonalGap - kLabelHeight,
               x - kDiagonalGap, y - kDiagonalGap}};
    case 6:
      return {x + kDiagonalGap,
              y + kDiagonalGap + kAscent,
              "start",
              {x + kDiagonalGap, y + kDiagonalGap, x + kDiagonalGap + w,
               y + kDiagonalGap + kLabelHeight}};
    default:
      return {x - kDiagonalGap,
              y + kDiagonalGap + kAscent,
              "end",
              {x - kDiagonalGap - w, y + kDiagonalGap, x - kDiagonalGap,
               y + kDiagonalGap + kLabelHeight}};
  }
}

constexpr int kCandidates = 8;

}  // namespace

std::vector<NeighbourLine> neighbour_lines(
    const Eigen::MatrixXd& dissimilarity) {
  const auto n = static_cast<std::size_t>(dissimilarity.rows());
  // 0: no line; 1: dashed; 2: solid, for each pair a < b.
  std::vector<std::vector<unsigned char>> kind(n);
  for (std::size_t a = 0; a < n; ++a) kind[a].assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t first = n, second = n;
    auto d = [&](std::size_t j) {
      return dissimilarity(static_cast<Eigen::Index>(i),
                           static_cast<Eigen::Index>(j));
    };
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      if (first == n || d(j) < d(first)) {
        second = first;
        first = j;
      } else if (second == n || d(j) < d(second)) {
        second = j;
      }
    }
    auto join = [&](std::size_t j, unsigned char k) {
      if (j == n) return;
      unsigned char& cell = kind[std::min(i, j)][std::max(i, j)];
      cell = std::max(cell, k);
    };
    join(first, 2);
    join(second, 1);
  }
  std::vector<NeighbourLine> lines;
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      if (kind[a][b]) lines.push_back({a, b, kind[a][b] == 2});
    }
  }
  return lines;
}

std::vector<PlacedLabel> place_labels(
    const std::vector<Eigen::Vector2d>& points,
    const std::vector<std::string>& names, const figure::AxesBox& frame) {
  const PixelBox inside{frame.left, frame.top, frame.right(), frame.bottom()};
  std::vector<PixelBox> dots;
  dots.reserve(points.size());
  for (const Eigen::Vector2d& p : points) {
    dots.push_back({p.x() - kPointHalf, p.y() - kPointHalf, p.x() + kPointHalf,
                    p.y() + kPointHalf});
  }
  std::vector<PlacedLabel> placed;
  placed.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double w = figure::text_width(names[i], kTickFont);
    PlacedLabel best{};
    double least = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kCandidates && least > 0; ++k) {
      PlacedLabel c = candidate(k, points[i].x(), points[i].y(), w);
      double covered = area(c.box) - overlap(c.box, inside);
      for (const PixelBox& dot : dots) covered += overlap(c.box, dot);
      for (const PlacedLabel& other : placed)
        covered += overlap(c.box, other.box);
      if (covered < least) {
        least = covered;
        best = c;
      }
    }
    placed.push_back(best);
  }
  return placed;
}

std::string render_map_svg(const std::vector<std::string>& names,
                           const Eigen::MatrixXd& points,
                           const Eigen::MatrixXd& dissimilarity,
                           const std::string& note,
                           const MapPictureText& text) {
  const figure::AxesBox box = plot_box(!text.title.empty());
  // Step 1: one scale for both axes: the span that needs more pixels a unit
  // sets it, the other widens.
  Span xs = padded(points.col(0)), ys = padded(points.col(1));
  double per_unit = std::min(box.width / xs.size(), box.height / ys.size());
  xs = widened(xs, box.width / per_unit);
  ys = widened(ys, box.height / per_unit);
  auto px = [&](double x) { return box.left + (x - xs.low) * per_unit; };
  auto py = [&](double y) {
    return box.top + box.height - (y - ys.low) * per_unit;
  };
  figure::Ticks xt =
      figure::choose_ticks(xs.low, xs.high, static_cast<int>(box.width / 80));
  figure::Ticks yt =
      figure::choose_ticks(ys.low, ys.high, static_cast<int>(box.height / 50));

  std::string out, labels;
  open_svg(out);
  // Step 2: grid, frame and ticks inside the box only.
  draw_axes(out, labels, box, xt, yt, px, py);

  // Step 3: the lines to the nearest neighbours, under the points.
  std::vector<Eigen::Vector2d> centres;
  for (Eigen::Index i = 0; i < points.rows(); ++i)
    centres.emplace_back(px(points(i, 0)), py(points(i, 1)));
  put(out, "<g stroke=\"", figure::kKeyGrey, "\" stroke-width=\"1\">\n");
  for (const NeighbourLine& line : neighbour_lines(dissimilarity)) {
    const auto a = static_cast<Eigen::Index>(line.a),
               b = static_cast<Eigen::Index>(line.b);
    put(out, "<line class=\"", line.nearest ? "nearest" : "second", "\" x1=\"",
        num(px(points(a, 0))), "\" y1=\"", num(py(points(a, 1))), "\" x2=\"",
        num(px(points(b, 0))), "\" y2=\"", num(py(points(b, 1))), "\"");
    if (!line.nearest) put(out, " stroke-dasharray=\"", kNeighbourDash, "\"");
    out += "/>\n";
  }
  out += "</g>\n";

  // Step 4: the points, then every label where it covers nothing.
  out += "<g stroke=\"#ffffff\" stroke-width=\"1\">\n";
  for (std::size_t i = 0; i < centres.size(); ++i) {
    put(out, "<circle class=\"sample\" cx=\"", num(centres[i].x()), "\" cy=\"",
        num(centres[i].y()), "\" r=\"", num(kMapPointRadius), "\" fill=\"",
        figure::curve_colour(i), "\"/>\n");
  }
  out += "</g>\n";
  std::vector<PlacedLabel> placed = place_labels(centres, names, box);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const PlacedLabel& l = placed[i];
    figure::text(labels, l.x, l.y, names[i],
                 std::string_view(l.anchor) == "start" ? nullptr : l.anchor,
                 "class=\"label\"");
  }
  close_svg(out, labels, box, note, "Dimension 1",
            text.ylabel.empty() ? "Dimension 2" : text.ylabel, text.title);
  return out;
}

std::string render_shepard_svg(const Eigen::MatrixXd& dissimilarity,
                               const Eigen::MatrixXd& distances,
                               const Eigen::MatrixXd& fit, bool step,
                               const std::string& dissimilarity_name,
                               const std::string& note,
                               const MapPictureText& text) {
  struct Pair {
    double dissimilarity, distance, fit;
  };
  std::vector<Pair> pairs;
  const Eigen::Index n = dissimilarity.rows();
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index i = 0; i < j; ++i)
      pairs.push_back({dissimilarity(i, j), distances(i, j), fit(i, j)});
  // In the order of the dissimilarities, and of the fit among ties: the
  // order the fit was made in.
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.dissimilarity != b.dissimilarity
               ? a.dissimilarity < b.dissimilarity
               : a.fit < b.fit;
  });
  double x_high = 0, y_high = 0;
  for (const Pair& p : pairs) {
    x_high = std::max(x_high, p.dissimilarity);
    y_high = std::max({y_high, p.distance, p.fit});
  }

  const figure::AxesBox box = plot_box(!text.title.empty());
  figure::Ticks xt =
      figure::choose_ticks(0, x_high, static_cast<int>(box.width / 80));
  figure::Ticks yt =
      figure::choose_ticks(0, y_high, static_cast<int>(box.height / 50));
  // The ticks' span fills the box less a margin each side, so that the
  // largest pair is not cut by the frame's corner nor the least by its
  // sides.
  const double inner_w = box.width - 2 * kShepardMargin,
               inner_h = box.height - 2 * kShepardMargin;
  auto px = [&](double x) {
    return box.left + kShepardMargin +
           (x - xt.low()) / (xt.high() - xt.low()) * inner_w;
  };
  auto py = [&](double y) {
    return box.bottom() - kShepardMargin -
           (y - yt.low()) / (yt.high() - yt.low()) * inner_h;
  };

  std::string out, labels;
  open_svg(out);
  draw_axes(out, labels, box, xt, yt, px, py);

  // Each pair a point, then the fit over them.
  put(out, "<g fill=\"", figure::curve_colour(0), "\" fill-opacity=\"0.6\">\n");
  for (const Pair& p : pairs) {
    put(out, "<circle class=\"pair\" cx=\"", num(px(p.dissimilarity)),
        "\" cy=\"", num(py(p.distance)), "\" r=\"3\"/>\n");
  }
  out += "</g>\n";
  if (!pairs.empty()) {
    std::string d;
    if (step) {
      // A step at each dissimilarity where the monotone fit rises.
      put(d, "M", num(px(pairs.front().dissimilarity)), " ",
          num(py(pairs.front().fit)));
      double level = pairs.front().fit;
      for (const Pair& p : pairs) {
        if (p.fit == level) continue;
        put(d, "H", num(px(p.dissimilarity)), "V", num(py(p.fit)));
        level = p.fit;
      }
      put(d, "H", num(px(pairs.back().dissimilarity)));
    } else {
      // The fit is the dissimilarities times one factor: a line through 0.
      put(d, "M", num(px(0)), " ", num(py(0)), "L",
          num(px(pairs.back().dissimilarity)), " ", num(py(pairs.back().fit)));
    }
    put(out, "<path class=\"fit\" fill=\"none\" stroke=\"",
        figure::curve_colour(1), "\" stroke-width=\"1.5\" d=\"", d, "\"/>\n");
  }
  close_svg(out, labels, box, note, "Dissimilarity, " + dissimilarity_name,
            text.ylabel.empty() ? "Distance on the map" : text.ylabel,
            text.title);
  return out;
}

}  // namespace statistics
