#include <cstdint>

#include "profile_engine.h"

namespace engine {

Grid walk_grid(float xmin, float xmax) {
  Grid grid;
  // A NaN range fails the test and takes 16384 steps.
  float range = xmax - xmin;
  int32_t steps = range <= 400.0f ? 2048 : 16384;
  grid.dx = range / static_cast<float>(steps);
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
