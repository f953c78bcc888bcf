/*
 * Decides how many threads a job gets, runs one worker on each, and pads grids so that every block
 * is full.
 */
#include "row_blocks.h"

#include <algorithm>

#include "profile_engine.h"
#include "thread_pool.h"

namespace engine {

size_t threads_for(size_t evaluations, size_t blocks, unsigned spare_cpus) {
  unsigned cpus = usable_cpus();
  // Compared before subtracting, since the unsigned difference would wrap when spare_cpus is
  // larger.
  cpus = cpus > spare_cpus ? cpus - spare_cpus : 1;
  return std::min<size_t>(
      {cpus, std::max<size_t>(blocks, 1),
       std::max<size_t>(evaluations / kEvaluationsPerThread, 1)});
}

void run_on_threads(size_t threads, const std::function<void()>& worker) {
  run_items(
      threads, threads > 0 ? threads - 1 : 0, [&](size_t) { worker(); }, false);
}

std::vector<float> padded_grid(const std::vector<float>& x) {
  // Rounds up to a multiple of 256: 300 rows become 512, and 0 stays 0.
  size_t padded =
      (x.size() + kRowsPerBlock - 1) / kRowsPerBlock * kRowsPerBlock;
  std::vector<float> grid(x);
  grid.resize(padded, x.empty() ? 0.0f : x.back());
  return grid;
}

}  // namespace engine
