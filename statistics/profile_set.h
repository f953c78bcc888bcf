// The profiles compare, peaks and map work on, read and checked to share
// one grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_file.h"

namespace statistics {

// Profiles on one grid, as the metrics need them: every x column the same
// text row by row, every density finite.
struct ProfileSet {
  std::vector<std::string> paths;  // as given
  std::vector<std::string> names;  // the sample names
  std::vector<profiles::Profile> profiles;
  // Each row's width on the x axis, the same for every profile: on the grid
  // pdprofile walked where a range's walk writes the x column, else the
  // x column's span over its intervals.
  std::vector<double> row_width;
  std::vector<double> window_mass;  // each profile's sum of density * width
  std::size_t rows() const { return profiles.front().x.size(); }
  std::size_t size() const { return profiles.size(); }
};

// The width of each row of a profile file's grid: halfway to its neighbours
// on the grid pdprofile walked (samples::row_widths), found from the x
// column's text; where no range's walk writes the column (a profile made by
// hand or by another program), the span of the x column over its intervals
// for every row, good to the rounding of the written x (six or seven
// digits: a few parts in a million of each mass).
std::vector<double> row_widths_of(std::string_view text,
                                  const profiles::Profile& profile);

// Reads every file; throws suite::Error for a file that cannot be read
// or parsed, one whose x column differs from the first file's (naming both
// files and the row), fewer than two rows, or a density that is NaN or
// infinite.
ProfileSet load_profile_set(const std::vector<std::string>& paths);

// Throws suite::Error where the paths hold both a profile (.prob) and a
// KDE (.kde), which load_profile_set refuses.
void refuse_mixed_profile_kinds(const std::vector<std::string>& paths);

}  // namespace statistics
