// Curves as SVG path data: data coordinates mapped onto a panel's pixels,
// thinned so that large profiles stay small without a visible change.
#pragma once

#include <span>
#include <string>

namespace plot {

// Maps a data window onto a pixel box (SVG y grows downwards).
struct Frame {
  double x_low, x_high, y_low, y_high;  // data
  double left, top, width, height;      // pixels

  double px(double x) const {
    return left + (x - x_low) / (x_high - x_low) * width;
  }
  double py(double y) const {
    return top + height - (y - y_low) / (y_high - y_low) * height;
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

}  // namespace plot
