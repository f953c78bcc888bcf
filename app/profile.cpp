#include "profile.h"

#include "kernel.h"
#include "record_io.h"

namespace app {

void write_profile(int32_t unit, float xmin, float xmax,
                   const SampleTable& table, int32_t n) {
  // Grid: 2048 steps up to a range of 400, else 16384 (a NaN range too).
  float range = xmax - xmin;
  int32_t steps = range <= 400.0f ? 2048 : 16384;
  float dx = range / static_cast<float>(steps);
  float x = xmin;
  float cumulative = 0.0f;
  const float* value = table.value.data();
  const float* error = table.error.data();
  for (;;) {
    float sum = 0.0f;
    for (int32_t j = 1; j <= n; ++j) {
      sum = add_left(sum, gdist(x, value[j], error[j]));
    }
    float density = sum / static_cast<float>(n);
    // The left-point integral already includes the current point.
    cumulative = add_left(dx * density, cumulative);
    if (cumulative > 1.0f) cumulative = 1.0f;
    rio::write_free_form(unit, {rio::real(x), rio::real(density),
                                rio::real(cumulative * 100.0f)});
    // x advances by repeated addition, carrying each rounding along.
    float next = add_left(x, dx);
    if (!(next < xmax)) break;
    if (next == x) {
      // The step is lost in the rounding: the walk would never end.
      rio::write_warning(
          "grid step too small for single precision; profile ends at x =", x);
      break;
    }
    x = next;
  }
}

}  // namespace app
