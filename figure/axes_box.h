// The box of a plot's axes: its light grid, its frame and its tick marks,
// gathered for every box of a picture and drawn as one group, the same way
// in every picture of the suite.
#pragma once

#include <string>

namespace figure {

constexpr int kPad = 10;  // the picture's margin
constexpr int kTickLength = 5;

struct AxesBox {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// Path data of the grid lines, frames and tick marks, in the order asked
// for; positions are whole pixels, rounded by the caller.
class AxesPaths {
 public:
  // A grid line at x where it lies strictly inside the box, and a tick
  // below the box when `mark` is set.
  void x_tick(const AxesBox& box, double x, bool mark);
  // A grid line at y where it lies strictly inside the box, and a tick
  // left of it.
  void y_tick(const AxesBox& box, double y);
  // A tick right of the box, with no grid line: a second y axis.
  void right_tick(const AxesBox& box, double y);
  void frame(const AxesBox& box);
  // The group of everything gathered: grid, frames, then the marks.
  void draw(std::string& out) const;

 private:
  std::string grid_, frames_, marks_;
};

}  // namespace figure
