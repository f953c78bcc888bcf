// The density profile of a sample written over its grid (the engine walks
// the grid and sums the rows).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/profile_engine.h"

namespace app {

using engine::Grid;

// Writes one row (x, density, cumulative percent) per grid point to the unit,
// from the kernel sums over the n pairs at each point.
void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<float>& sums, int32_t n);

}  // namespace app
