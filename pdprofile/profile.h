// The density profile of a sample over a grid from xmin towards xmax.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

struct Grid {
  std::vector<float> x;  // every point of the walk, xmin first
  float dx = 0.0f;
  bool step_lost = false;  // the walk stopped where x + dx rounds back to x
};

// The points from xmin towards xmax: 2048 steps up to a range of 400, else
// 16384, by repeated addition; always at least the row at xmin.
Grid walk_grid(float xmin, float xmax);

// Writes one row (x, density, cumulative percent) per grid point to the unit,
// from the kernel sums over the n pairs at each point.
void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<float>& sums, int32_t n);

}  // namespace app
