#include "plotting/curve_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace plotting {

namespace {

// Coordinates in tenths of a pixel.
struct Point {
  std::int32_t x, y;
  bool operator==(const Point&) const = default;
};

constexpr double kFar = kFarPixels;
constexpr double kTolerance = 2.0;  // tenths of a pixel

std::int32_t tenths(double pixels) {
  return static_cast<std::int32_t>(
      std::lround(std::clamp(pixels, -kFar, kFar) * 10));
}

int sign(std::int32_t d) { return (d > 0) - (d < 0); }

// How far the segment a-b passes above or below p, at p's x; infinite
// when the segment does not reach p's x. Measured upright, not across: a
// point is dropped only where the line keeps its height to the tolerance,
// so each column keeps its lowest and highest value even on steep flanks.
double height_off_segment(Point p, Point a, Point b) {
  if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x)) {
    return std::numeric_limits<double>::infinity();
  }
  if (a.x == b.x) {
    return p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)
               ? 0.0
               : std::numeric_limits<double>::infinity();
  }
  double t = static_cast<double>(p.x - a.x) / (b.x - a.x);
  return std::fabs(p.y - (a.y + t * (b.y - a.y)));
}

// Douglas-Peucker between fixed anchors: turning points are never dropped,
// so only the monotone stretches between them are simplified.
std::vector<Point> simplify(const std::vector<Point>& pts) {
  std::size_t n = pts.size();
  if (n <= 2) return pts;
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (sign(pts[i].y - pts[i - 1].y) != sign(pts[i + 1].y - pts[i].y)) {
      keep[i] = 1;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> todo;
  std::size_t a = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (keep[i]) {
      if (i - a > 1) todo.emplace_back(a, i);
      a = i;
    }
  }
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    double worst = 0;
    std::size_t at = from;
    for (std::size_t i = from + 1; i < to; ++i) {
      double d = height_off_segment(pts[i], pts[from], pts[to]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (worst > kTolerance) {
      keep[at] = 1;
      if (at - from > 1) todo.emplace_back(from, at);
      if (to - at > 1) todo.emplace_back(at, to);
    }
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(pts[i]);
  }
  return out;
}

void append_tenths(std::string& out, std::int32_t v) {
  char buf[16];
  char* end = buf + sizeof buf;
  char* p = end;
  bool negative = v < 0;
  std::uint32_t u = negative ? 0u - static_cast<std::uint32_t>(v)
                             : static_cast<std::uint32_t>(v);
  if (u % 10 != 0) {
    *--p = static_cast<char>('0' + u % 10);
    *--p = '.';
  }
  u /= 10;
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) *--p = '-';
  out.append(p, end);
}

void append_piece(std::string& out, const std::vector<Point>& piece) {
  if (piece.empty()) return;
  std::vector<Point> pts = simplify(piece);
  out += 'M';
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) out += ' ';  // after M, further pairs are line segments
    append_tenths(out, pts[i].x);
    out += ' ';
    append_tenths(out, pts[i].y);
  }
  if (pts.size() == 1) out += "h0";  // a lone point: the round cap shows it
}

// Collects the points of one pixel column, in their order.
class Column {
 public:
  bool empty() const { return count_ == 0; }
  double column() const { return column_; }

  void start(double column, double x, double y) {
    column_ = column;
    count_ = 0;
    first_ = low_ = high_ = last_ = {x, y, count_++};
  }
  void add(double x, double y) {
    Sample s{x, y, count_++};
    if (y < low_.y) low_ = s;
    if (y > high_.y) high_ = s;
    last_ = s;
  }
  // Appends the kept points, without repeats, to `piece`.
  void flush(std::vector<Point>& piece) {
    if (count_ == 0) return;
    std::array<Sample, 4> kept{first_, low_, high_, last_};
    std::sort(kept.begin(), kept.end(), [](const Sample& a, const Sample& b) {
      return a.order < b.order;
    });
    for (const Sample& s : kept) {
      Point p{tenths(s.x), tenths(s.y)};
      if (piece.empty() || !(piece.back() == p)) piece.push_back(p);
    }
    count_ = 0;
  }

 private:
  struct Sample {
    double x, y;
    long order;
  };
  double column_ = 0;
  long count_ = 0;
  Sample first_{}, low_{}, high_{}, last_{};
};

}  // namespace

std::string curve_path(std::span<const double> xs, std::span<const double> ys,
                       const Frame& frame) {
  std::string out;
  std::vector<Point> piece;
  Column column;
  std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    double x = frame.px(xs[i]);
    double y = frame.py(ys[i]);
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]) || !std::isfinite(x) ||
        !std::isfinite(y)) {
      column.flush(piece);
      append_piece(out, piece);
      piece.clear();
      continue;
    }
    double c = std::floor(std::clamp(x, -kFar, kFar));
    if (column.empty()) {
      column.start(c, x, y);
    } else if (c != column.column()) {
      column.flush(piece);
      column.start(c, x, y);
    } else {
      column.add(x, y);
    }
  }
  column.flush(piece);
  append_piece(out, piece);
  return out;
}

}  // namespace plotting
