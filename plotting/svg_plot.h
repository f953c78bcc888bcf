// pdplot's picture: the settings of a plot, the series it draws and the
// one SVG document made of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figure/palette.h"
#include "profiles/profile_file.h"
#include "suite/error.h"

namespace plotting {

using profiles::Profile;
using suite::Error;

struct XRange {
  double low, high;  // low < high, both finite
};

// The largest width and height of a picture, in pixels.
inline constexpr int kLargestPicture = 20000;

struct PlotSettings {
  std::string title;  // none when empty
  std::string xlabel = "x";
  std::string ylabel = "Density";
  bool cumulative = true;
  int width = 800;  // pixels
  int height = 500;
  std::optional<XRange> xrange;  // the data's own range when not given
  bool stack = false;            // one panel a sample, one above the other
  bool same_scale = false;       // stacked, one density axis for every panel
  bool rug = false;              // a tick a measurement under its curve
  double histogram_width = 0;    // bin width in x units; none when 0
  // A log x axis. The series drawn then hold log10 of their x, their
  // values and their peaks' x (see plotting::plot), and the x range too.
  bool log_x = false;
  // Each sample's empirical distribution function as steps on the
  // cumulative axis, and about it, where band is above 0, the
  // Dvoretzky-Kiefer-Wolfowitz band of that confidence in percent.
  bool edf = false;
  double band = 0;
  // With edf and two samples, the gaps of the Kolmogorov-Smirnov D and
  // Kuiper's V between their steps marked, their values in the legend.
  bool mark_ks = false;
  // Drawn at this size in CSS pixels (from --size or --font-size), the
  // picture's own width and height its viewBox; 0: at width x height.
  double shown_width = 0, shown_height = 0;
  // The right-hand 0-100 % axis: of the cumulative curves or the EDFs.
  bool percent_axis() const { return cumulative || edf; }
};

// A peak of a density curve: where it is marked and labelled.
struct PeakMark {
  double x, height;
};

// One profile as drawn: its curves, its legend text and, when its sample
// file is known, the measurements beneath it.
struct Series {
  Profile profile;
  std::string label;
  std::optional<std::vector<double>> values;  // the sample's values
  std::vector<PeakMark> peaks;                // marked when not empty
};

// A series named as the legend names it by default: the sample name.
Series series_of(Profile profile);

// True when the profile has no point to draw: every row holds NaN or an
// infinity in x or in each value the plot shows.
bool nothing_to_draw(const Profile& profile, bool cumulative);

// One self-contained SVG document: each profile's density against x on the
// left axis and, unless turned off, its cumulative percentage on a right
// 0-100 % axis; a legend names each sample. Stacked, each sample has a panel
// of its own under one shared x axis.
std::string render_svg(const std::vector<Series>& series,
                       const PlotSettings& settings);

}  // namespace plotting
