#pragma once

#include <string>
#include <vector>

#include "error.h"
#include "profile_file.h"

namespace plot {

using profiles::Error;
using profiles::Profile;

struct PlotSettings {
  std::string title;  // none when empty
  bool cumulative = true;
  int width = 800;  // pixels
  int height = 500;
};

// The colour of the i-th file's curves (cycles after the last).
const char* curve_colour(std::size_t i);

// True when the profile has no point to draw: every row holds NaN or an
// infinity in x or in each value the plot shows.
bool nothing_to_draw(const Profile& profile, bool cumulative);

// One self-contained SVG document: each profile's density against x on the
// left axis and, unless turned off, its cumulative percentage on a right
// 0-100 % axis; a legend names each file.
std::string render_svg(const std::vector<Profile>& profiles,
                       const PlotSettings& settings);

}  // namespace plot
