#include "pdprofile/profile.h"

#include "record_io.h"

namespace app {

void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<engine::ProfileRow>& rows) {
  for (const engine::ProfileRow& row : rows) {
    rio::write_free_form(unit, {rio::real(row.x), rio::real(row.density),
                                rio::real(row.cumulative_percent)});
  }
  if (grid.step_lost) {
    rio::write_warning(
        "grid step too small for single precision; profile ends at x =",
        grid.x.back());
  }
}

}  // namespace app
