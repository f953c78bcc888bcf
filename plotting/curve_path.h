// Curves as SVG path data: data coordinates mapped onto a panel's pixels,
// thinned so that large profiles stay small without a visible change.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace plotting {

// Far-off points are pulled in to this many pixels from the picture's
// origin: the plot area clips them anyway, and every coordinate written
// stays a plain number.
inline constexpr double kFarPixels = 1e6;

// Where v lies between low and high, as a share of the span (0 at low, 1 at
// high), for finite bounds low < high: taken in halves where the span or
// the distance overflows a double, so that it is never NaN for a finite v.
inline double share_of_span(double v, double low, double high) {
  double distance = v - low, span = high - low;
  if (!std::isfinite(distance) || !std::isfinite(span)) {
    distance = v / 2 - low / 2;
    span = high / 2 - low / 2;
  }
  return distance / span;
}

// Maps a data window onto a pixel box (SVG y grows downwards). Every
// finite value maps to a pixel within kFarPixels.
struct Frame {
  double x_low, x_high, y_low, y_high;  // data
  double left, top, width, height;      // pixels

  double px(double x) const {
    return std::clamp(left + share_of_span(x, x_low, x_high) * width,
                      -kFarPixels, kFarPixels);
  }
  double py(double y) const {
    return std::clamp(top + height - share_of_span(y, y_low, y_high) * height,
                      -kFarPixels, kFarPixels);
  }
};

// SVG path data for the polyline through (xs[i], ys[i]) mapped by `frame`,
// in pixels rounded to 0.1. A point with a non-finite coordinate breaks the
// line: the next finite point starts a new piece ("M"). A piece of one point
// is drawn as a dot. To keep large profiles small, each pixel column keeps
// only its first, lowest, highest and last point, and on a rising or falling
// stretch a point is dropped where the line that bypasses it passes within
// 0.2 px above or below it. Every peak, trough and plateau corner stays
// exactly. Empty when no point is finite.
std::string curve_path(std::span<const double> xs, std::span<const double> ys,
                       const Frame& frame);

}  // namespace plotting
