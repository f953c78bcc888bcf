// The parts of a plot drawn inside and on its panels' frames.
#pragma once

#include <string>
#include <vector>

#include "plotting/panel_texts.h"
#include "plotting/plot_layout.h"

namespace plotting {

// The clip rectangles of the panels' curves.
void draw_clip_paths(std::string& out, const Layout& l, const PlotSettings& s);

// The grid, frames and tick marks of every panel, on whole pixels; the x
// tick marks under the lowest panel only, the axis they share.
void draw_frames(std::string& out, const Layout& l, const PlotSettings& s);

// Each panel's histograms, cumulative curves, densities, rug ticks and the
// markers of the peaks labelled, in that order from the bottom up, clipped
// to the panel.
void draw_contents(std::string& out, const Layout& l,
                   const std::vector<Series>& series, const PlotSettings& s,
                   const std::vector<PanelTexts>& texts);

void draw_peak_labels(std::string& out, const std::vector<PanelTexts>& texts);

}  // namespace plotting
