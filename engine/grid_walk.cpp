#include <cstdint>

#include "profile_engine.h"

namespace engine {

GridStep grid_step(float xmin, float xmax) {
  // A NaN range fails the test and takes 16384 steps.
  float range = xmax - xmin;
  int32_t steps = range <= 400.0f ? 2048 : 16384;
  return {range / static_cast<float>(steps), steps};
}

Grid walk_grid(float xmin, float xmax) {
  Grid grid;
  GridStep step = grid_step(xmin, xmax);
  grid.dx = step.dx;
  // Room for the steps and the rounding's few more rows.
  grid.x.reserve(static_cast<size_t>(step.steps) + 4);
  float x = xmin;
  for (;;) {
    grid.x.push_back(x);
    // x advances by repeated addition, carrying each rounding along; the
    // test comes after the row.
    float next = add_left(x, grid.dx);
    if (!(next < xmax)) break;
    if (next == x) {
      grid.step_lost = true;
      break;
    }
    x = next;
  }
  return grid;
}

}  // namespace engine
