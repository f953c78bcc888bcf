// The grid of an existing profile or KDE, for a KDE on the very same x
// column (pdstats kde --grid-of).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "samples/kde_file.h"

namespace statistics {

// A KDE's grid is the one its record holds. A profile's is pdprofile's walk
// from its first x towards a bound that gives the same x text in every row:
// the bounds given (pdprofile's xmin and xmax), checked against the column,
// or else, of the bounds that give it, the one written with the fewest
// digits whose step fits the cumulative column (the running sum of the
// densities times the step) to 1e-5. Throws suite::Error for a file that
// cannot be read, or whose x column no such walk gives.
samples::KdeGrid grid_of(
    const std::string& path,
    std::optional<std::pair<double, double>> bounds = std::nullopt);

}  // namespace statistics
