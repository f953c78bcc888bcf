#include "row_blocks.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace engine {

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

size_t threads_for(size_t evaluations, size_t blocks, unsigned spare_cpus) {
  unsigned cpus = usable_cpus();
  cpus = cpus > spare_cpus ? cpus - spare_cpus : 1;
  return std::min<size_t>(
      {cpus, std::max<size_t>(blocks, 1),
       std::max<size_t>(evaluations / kEvaluationsPerThread, 1)});
}

void run_on_threads(size_t threads, const std::function<void()>& worker) {
  // A worker that fails (out of memory) stops; its failure is raised here
  // once every thread is joined, so it reaches the tool's own report.
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto guarded = [&] {
    try {
      worker();
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads);
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(guarded);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the others share the work.
  } catch (const std::bad_alloc&) {
  }
  guarded();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

std::vector<float> padded_grid(const std::vector<float>& x) {
  size_t padded =
      (x.size() + kRowsPerBlock - 1) / kRowsPerBlock * kRowsPerBlock;
  std::vector<float> grid(x);
  grid.resize(padded, x.empty() ? 0.0f : x.back());
  return grid;
}

}  // namespace engine
