/*
 * Writes a profile's rows in their given order, and only then the warning of a lost grid step,
 * which names the last x reached.
 */
#include "pdprofile/profile.h"

#include "record_io.h"
#include "samples/profile_text.h"

namespace pdprofile {

void write_profile(int32_t unit, const Grid& grid,
                   const std::vector<engine::ProfileRow>& rows) {
  for (const engine::ProfileRow& row : rows) {
    samples::write_profile_row(unit, row);
  }
  if (grid.step_lost) {
    rio::write_warning(
        "grid step too small for single precision; profile ends at x =",
        grid.x.back());
  }
}

}  // namespace pdprofile
