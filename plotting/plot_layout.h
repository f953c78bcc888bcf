// Where everything of a plot goes, in pixels, worked out before any of it
// is written.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "figure/axes_box.h"
#include "figure/ticks.h"
#include "plotting/curve_path.h"
#include "plotting/sample_marks.h"
#include "plotting/svg_plot.h"

namespace plotting {

using figure::kPad;
using figure::kTickLength;
constexpr int kLegendRow = 18;
constexpr int kSwatch = 22;
constexpr int kRugRow = 8;          // each sample's strip of rug ticks
constexpr int kPanelGap = 10;       // between stacked panels
constexpr double kLeastPanel = 40;  // the least height of a panel
constexpr const char* kCumulativeDash = "6 3";
constexpr const char* kKuiperDash = "2 2";
constexpr const char* kGapInk = "#222222";  // the marked gaps' lines

struct LegendEntry {
  std::string text;
  const char* colour;
  const char* dash;  // nullptr for a solid line
  double x, y;       // left end of the swatch, middle of the row
};

// One frame of the plot and the samples drawn in it: every sample when
// overlaid, one when stacked.
struct Panel {
  std::vector<std::size_t> members;  // indices of the series drawn here
  double top = 0, height = 0;        // the frame, in pixels
  int rug_rows = 0;                  // strips of rug ticks at its bottom
  double rug_band() const { return rug_rows > 0 ? rug_rows * kRugRow + 2 : 0; }
  // The curves' height: the frame above the rug band.
  double curve_height() const { return std::max(20.0, height - rug_band()); }
  figure::Ticks yt, ct;           // density and cumulative ticks
  Frame density{}, cumulative{};  // the curves' boxes, above the rugs
  std::string clip_id;
  double bottom() const { return top + height; }
};

struct Layout {
  double width = 0, height = 0;
  double left = 0, plot_width = 0;
  double plot_top = 0, plot_bottom = 0;  // of the whole stack
  figure::Ticks xt;
  std::vector<Panel> panels;
  std::vector<LegendEntry> legend;
  std::vector<std::vector<Bin>> bins;  // of each series' histogram
  EdfGaps gaps;                        // of the two samples, when marked
  double right() const { return left + plot_width; }
};

// The legend text of one series: its label, n when its sample is known,
// and "(empty)" when it has nothing to draw.
std::string legend_text(const Series& series, bool cumulative);

Layout plan_layout(const std::vector<Series>& series, const PlotSettings& s);

}  // namespace plotting
