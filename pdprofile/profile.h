// The density profile of a sample written over its grid (the engine walks
// the grid and sums the rows).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/profile_engine.h"

namespace pdprofile {

using engine::Grid;

// Writes the rows (x, density, cumulative percent) of the profile over the
// grid to the unit, and the warning of a walk that stopped short.
void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<engine::ProfileRow>& rows);

}  // namespace pdprofile
