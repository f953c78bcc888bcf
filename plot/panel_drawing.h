// The parts of a plot drawn inside and on its panels' frames.
#pragma once

#include <string>
#include <vector>

#include "plot/plot_layout.h"

namespace plot {

// The clip rectangles of the panels' curves.
void draw_clip_paths(std::string& out, const Layout& l, const PlotSettings& s);

// The grid, frames and tick marks of every panel, on whole pixels; the x
// tick marks under the lowest panel only, the axis they share.
void draw_frames(std::string& out, const Layout& l, const PlotSettings& s);

// Each panel's histograms, cumulative curves, densities, rug ticks and peak
// markers, in that order from the bottom up, clipped to the panel.
void draw_contents(std::string& out, const Layout& l,
                   const std::vector<Series>& series, const PlotSettings& s);

// The x of each peak above its marker, where it leaves the labels of
// higher peaks clear.
void draw_peak_labels(std::string& out, const Layout& l,
                      const std::vector<Series>& series, bool stacked);

}  // namespace plot
