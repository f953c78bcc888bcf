// The parts of a plot drawn inside and on its panels' frames.
#pragma once

#include <string>
#include <vector>

#include "plotting/plot_layout.h"

namespace plotting {

// The clip rectangles of the panels' curves.
void draw_clip_paths(std::string& out, const Layout& l, const PlotSettings& s);

// The grid, frames and tick marks of every panel, on whole pixels; the x
// tick marks under the lowest panel only, the axis they share.
void draw_frames(std::string& out, const Layout& l, const PlotSettings& s);

// Each panel's histograms, cumulative curves, densities, rug ticks and peak
// markers, in that order from the bottom up, clipped to the panel.
void draw_contents(std::string& out, const Layout& l,
                   const std::vector<Series>& series, const PlotSettings& s);

// A peak's x, written above its marker.
struct PeakLabel {
  double x, y;  // the middle of its baseline
  std::string text;
};

// The texts above a panel's curves, placed together so that none covers
// another: the peak labels kept and, stacked, where the panel's name goes.
struct PanelTexts {
  double name_left = 0;  // the left end of the name's swatch
  std::vector<PeakLabel> labels;
};

// The peaks are labelled highest first, each where it leaves the labels of
// higher peaks clear; a stacked panel's name then takes its top left corner
// or, where labels stand there, the first place along the top they leave
// free.
std::vector<PanelTexts> place_panel_texts(const Layout& l,
                                          const std::vector<Series>& series,
                                          const PlotSettings& s);

void draw_peak_labels(std::string& out, const std::vector<PanelTexts>& texts);

}  // namespace plotting
