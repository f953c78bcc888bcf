// The process's one pool of worker threads, which the engine's sums and the
// companions' loops (parallel_for) share.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Calls work(k) for every k below count on the calling thread and up to
// helpers of the pool's workers, each taking the next k when it is done
// with one. A failure is raised here once every thread is done: that of the
// lowest k; no new k is started once one has failed. With heed_stops, a
// stop asked of the calling thread's work (StopWhen) ends the loop as a
// failure of its next item would, with Stopped; without, the items and the
// loops inside them run as if none were asked.
void run_items(std::size_t count, std::size_t helpers,
               const std::function<void(std::size_t)>& work, bool heed_stops);

}  // namespace engine
