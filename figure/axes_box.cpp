/*
 * Gathers the lines of every box in three strings, path data for grid and marks but whole elements
 * for frames, so that draw can layer them by kind whatever order the calls came in.
 */
#include "figure/axes_box.h"

#include "figure/svg_writer.h"

namespace figure {

void AxesPaths::x_tick(const AxesBox& box, double x, bool mark) {
  // Strict bounds keep grid lines off the frame: with left 50 and width 400, x = 450 gets none.
  if (x > box.left && x < box.right()) {
    put(grid_, "M", num(x), " ", num(box.top), "V", num(box.bottom()));
  }
  if (mark) {
    put(marks_, "M", num(x), " ", num(box.bottom()), "v", num(kTickLength));
  }
}

void AxesPaths::y_tick(const AxesBox& box, double y) {
  if (y > box.top && y < box.bottom()) {
    put(grid_, "M", num(box.left), " ", num(y), "H", num(box.right()));
  }
  put(marks_, "M", num(box.left), " ", num(y), "h", num(-kTickLength));
}

void AxesPaths::right_tick(const AxesBox& box, double y) {
  put(marks_, "M", num(box.right()), " ", num(y), "h", num(kTickLength));
}

void AxesPaths::frame(const AxesBox& box) {
  put(frames_, "<rect x=\"", num(box.left), "\" y=\"", num(box.top),
      "\" width=\"", num(box.width), "\" height=\"", num(box.height),
      "\" stroke=\"#444444\"/>\n");
}

void AxesPaths::draw(std::string& out) const {
  out += "<g fill=\"none\" shape-rendering=\"crispEdges\">\n";
  if (!grid_.empty())
    put(out, "<path stroke=\"#e4e4e4\" d=\"", grid_, "\"/>\n");
  // Frames follow the grid so that they cover its line ends, and inherit fill="none" from the
  // group.
  out += frames_;
  if (!marks_.empty())
    put(out, "<path stroke=\"#444444\" d=\"", marks_, "\"/>\n");
  out += "</g>\n";
}

}  // namespace figure
