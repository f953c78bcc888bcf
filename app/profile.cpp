#include "profile.h"

#include <vector>

#include "kernel.h"
#include "record_io.h"
#include "row_sums.h"

namespace app {

namespace {

struct Grid {
  std::vector<float> x;
  float dx = 0.0f;
  bool step_lost = false;  // the walk stopped where x + dx rounds back to x
};

// Every x of the walk from xmin towards xmax. The loop test comes after a
// row, so there is always a first row at xmin.
Grid walk(float xmin, float xmax) {
  Grid grid;
  // 2048 steps up to a range of 400, else 16384 (a NaN range too).
  float range = xmax - xmin;
  int32_t steps = range <= 400.0f ? 2048 : 16384;
  grid.dx = range / static_cast<float>(steps);
  float x = xmin;
  for (;;) {
    grid.x.push_back(x);
    // x advances by repeated addition, carrying each rounding along.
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

}  // namespace

void write_profile(int32_t unit, float xmin, float xmax,
                   const SampleTable& table, int32_t n) {
  Grid grid = walk(xmin, xmax);

  auto count = static_cast<size_t>(n);
  std::vector<float> s2(count);
  for (size_t j = 0; j < count; ++j) {
    float sigma = table.error[j + 1];
    s2[j] = sigma * sigma;
  }
  PairArrays pairs{table.value.data() + 1, table.error.data() + 1, s2.data(),
                   count};
  std::vector<float> sums;
  compute_row_sums(grid.x, sums, pairs, chosen_kernel_path());

  float cumulative = 0.0f;
  for (size_t i = 0; i < grid.x.size(); ++i) {
    float density = sums[i] / static_cast<float>(n);
    // The left-point integral already includes the current point.
    cumulative = add_left(grid.dx * density, cumulative);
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
