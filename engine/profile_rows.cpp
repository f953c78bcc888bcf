#include <cstddef>
#include <cstdint>
#include <vector>

#include "profile_engine.h"

namespace engine {

std::vector<ProfileRow> profile_rows(const Grid& grid,
                                     const std::vector<float>& sums,
                                     int32_t n) {
  std::vector<ProfileRow> rows(grid.x.size());
  float cumulative = 0.0f;
  for (size_t i = 0; i < grid.x.size(); ++i) {
    float density = sums[i] / static_cast<float>(n);
    // The left-point integral already includes the current point.
    cumulative = add_left(grid.dx * density, cumulative);
    if (cumulative > 1.0f) cumulative = 1.0f;
    rows[i] = {grid.x[i], density, cumulative * 100.0f};
  }
  return rows;
}

}  // namespace engine
