// The grid of an existing profile or KDE, for a KDE on the very same x
// column (pdstats kde --grid-of).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "samples/kde_file.h"
#include "samples/named_inputs.h"

namespace samples {

// A profile's grid is pdprofile's walk of a range that writes its x column
// text for text (for_each_range, the suite's one search): the
// bounds given (pdprofile's xmin and xmax), checked against the column, or
// else, of the ranges that write it in the search's order (xmin read from
// the first x, xmax of the fewest digits first), the first whose step fits
// the cumulative column (the running sum of the densities times the step)
// to 1e-5, which tells the step pdprofile summed with; where none does,
// the search's first. Throws suite::Error naming the profile's label for a
// column no walk writes.
KdeGrid grid_of(const NamedProfile& profile,
                std::optional<std::pair<double, double>> bounds = std::nullopt);

// The grid of a file: a KDE's is the one its record holds, a profile's as
// above. Throws suite::Error for a file that cannot be read.
KdeGrid grid_of_file(
    const std::string& path,
    std::optional<std::pair<double, double>> bounds = std::nullopt);

}  // namespace samples
