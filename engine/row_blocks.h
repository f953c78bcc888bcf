// Rows in blocks of the vector kernel's pass, and the threads that share
// the blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

// Rows handed to a thread at a time; a multiple of the vector kernel's pass.
inline constexpr size_t kRowsPerBlock = 256;
// Below this many kernel evaluations a thread costs more than it saves.
inline constexpr size_t kEvaluationsPerThread = size_t{1} << 21;

// Threads worth starting for this many evaluations over this many blocks,
// leaving spare_cpus of the process's processors to other work.
size_t threads_for(size_t evaluations, size_t blocks, unsigned spare_cpus);

// Runs worker on this thread and up to threads - 1 workers of the pool, and
// waits for all; the first exception a worker throws is rethrown here after
// that. A stop asked of the caller's work is not heeded.
void run_on_threads(size_t threads, const std::function<void()>& worker);

// The grid padded to whole blocks with copies of its last x.
std::vector<float> padded_grid(const std::vector<float>& x);

}  // namespace engine
