// The profiles compare, peaks and map work on, read and checked to share
// one grid.
#pragma once

#include <string>
#include <vector>

#include "profiles/profile_file.h"

namespace stats {

// Profiles on one grid, as the metrics need them: every x column the same
// text row by row, every density finite.
struct ProfileSet {
  std::vector<std::string> paths;  // as given
  std::vector<std::string> names;  // the sample names
  std::vector<profiles::Profile> profiles;
  double dx = 0;                    // the common grid step
  std::vector<double> window_mass;  // each profile's sum of density times dx
  std::size_t rows() const { return profiles.front().x.size(); }
  std::size_t size() const { return profiles.size(); }
};

// Reads every file; throws profiles::Error for a file that cannot be read
// or parsed, one whose x column differs from the first file's (naming both
// files and the row), fewer than two rows, or a density that is NaN or
// infinite.
ProfileSet load_profile_set(const std::vector<std::string>& paths);

}  // namespace stats
