// The texts inside a plot's panels, peak labels and stacked panels' names,
// placed before anything is drawn so that none covers another text, a
// curve's line or a frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plotting/plot_layout.h"

namespace plotting {

// A box in pixels, as a text or a mark is taken to fill it.
struct TextBox {
  double left, top, right, bottom;
  bool meets(const TextBox& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// A peak's x, written above its marker; a peak without a label has no
// marker either.
struct PeakLabel {
  double x, y;  // the middle of its baseline
  std::string text;
  std::size_t member, peak;  // the series and its peak
  double mark_x, mark_y;     // the peak's top: the marker's tip stands above
  TextBox box, marker;
};

// The texts of one panel: the peak labels kept, highest peak first, and,
// stacked, where the panel's name goes.
struct PanelTexts {
  bool named = false;
  std::string name;          // the legend's text, shortened where it must be
  double name_left = 0;      // the left end of the name's swatch
  double name_baseline = 0;  // of its text; the swatch is 4 px above
  TextBox name_box{};
  std::vector<PeakLabel> labels;
};

// Step 1: the peaks are labelled highest first, each above its marker or
// as little higher as leaves the texts and marks placed before it, the
// curves and the frame clear; a peak with no such place gives way, marker
// and all. Step 2: stacked, the panel's name takes the first place along
// the top (then the rows below) that all of these leave clear, shortened
// with an ellipsis where it must be; where none is, it takes the place
// whose labels met belong to the lowest peaks, and those give way.
std::vector<PanelTexts> place_panel_texts(const Layout& l,
                                          const std::vector<Series>& series,
                                          const PlotSettings& s);

// The box of a label's text centred on x with its baseline at y.
TextBox label_box(double x, double y, const std::string& text);

// The box of a peak marker whose peak's top is at (x, y).
TextBox marker_box(double x, double y);

}  // namespace plotting
