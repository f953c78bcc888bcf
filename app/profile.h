// The density profile of a sample over a grid from xmin towards xmax.
#pragma once

#include <cstdint>

#include "sample.h"

namespace app {

// Writes one row (x, density, cumulative percent) per grid point to the unit.
void write_profile(int32_t unit, float xmin, float xmax,
                   const SampleTable& table, int32_t n);

}  // namespace app
