#include "pdprofile/profile.h"

#include "record_io.h"

namespace app {

void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<float>& sums, int32_t n) {
  float cumulative = 0.0f;
  for (size_t i = 0; i < grid.x.size(); ++i) {
    float density = sums[i] / static_cast<float>(n);
    // The left-point integral already includes the current point.
    cumulative = engine::add_left(grid.dx * density, cumulative);
    if (cumulative > 1.0f) cumulative = 1.0f;
    rio::write_free_form(unit, {rio::real(grid.x[i]), rio::real(density),
                                rio::real(cumulative * 100.0f)});
  }
  if (grid.step_lost) {
    rio::write_warning(
        "grid step too small for single precision; profile ends at x =",
        grid.x.back());
  }
}

}  // namespace app
