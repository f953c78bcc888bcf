// The profile plot of profiles in memory: what it takes (the profiles under
// their names, their samples, the options) and what it gives (the SVG
// document, its size and its notes). Nothing here reads or writes a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plotting/print_size.h"
#include "plotting/svg_plot.h"
#include "profiles/peaks.h"
#include "samples/named_inputs.h"
#include "suite/note.h"

namespace plotting {

// The resolutions of a PNG picture, in dots per inch: pdplot's unless asked
// for another, and the least and most it makes.
inline constexpr int kDefaultDpi = 150;
inline constexpr int kLeastDpi = 10;
inline constexpr int kMostDpi = 2400;

// The least width and height of a picture, in pixels (the most is
// kLargestPicture).
inline constexpr int kSmallestPicture = 200;

// What pdplot's options set, with its defaults.
struct PlotOptions {
  // The texts, the size and what is drawn of the samples.
  PlotSettings picture;
  // Stacked, a picture whose height is not given is as tall as its panels
  // need, from picture.height up to the tallest picture.
  bool height_given = false;
  // Each curve's peaks marked, as pdstats peaks finds them: with the
  // pairs rule where the profile's sample is given.
  bool peaks = false;
  profiles::PeakOptions peak_options;
  // x on a linear axis though an estimate of ln x is drawn: refused.
  bool linear_x = false;
  // --size as given (its text for messages) and --font-size in points;
  // none when 0.
  PrintSize size;
  std::string size_text;
  double font_points = 0;
};

struct PlotRequest {
  // Drawn in this order, each named in the legend by its name; messages
  // name each by its label.
  std::vector<samples::NamedProfile> profiles;
  // Empty, or one for each profile: the measurements under its curve (rug,
  // histogram, n in the legend) and the pairs of its peaks' pairs rule.
  std::vector<std::optional<samples::NamedSample>> samples;
  // The labels of the profiles that are estimates of ln x (kde --log):
  // with any, x is drawn on a log axis.
  std::vector<std::string> log_estimates;
  PlotOptions options;
};

struct PlotResult {
  std::string svg;  // one self-contained SVG document
  int width = 0;    // pixels
  int height = 0;
  suite::Notes notes;
};

// The picture's height for `profiles` profiles: picture.height, or stacked
// without height_given, as tall as the panels need from it up.
int picture_height(const PlotSettings& picture, bool height_given,
                   std::size_t profiles);

// Throws suite::Error, naming pdplot's option, for a setting pdplot's
// options cannot give: a size outside kSmallestPicture..kLargestPicture, a
// bin width not above 0, an x range that is not two finite numbers with the
// lower first.
void check_plot_options(const PlotOptions& options);

// The refusal of a confidence band not above 0 and below 100 percent,
// `text` as given.
Error band_refusal(const std::string& text);

// The refusal of a histogram's bin width (0 or below, not a number), `text`
// as given.
Error bin_width_refusal(const std::string& text);

// The picture of the profiles: as check_plot_options refuses, for no
// profile or samples not one a profile, where the stacked panels do not
// fit the height, and for a log x axis with a histogram or a range not
// above 0, or an estimate of ln x on a linear one. On a log axis, x of 0
// or below is not drawn.
PlotResult plot(PlotRequest request);

}  // namespace plotting
