// Work spread over the cores the process may run on, split so that the
// result never depends on how many there are.
#pragma once

#include <cstddef>
#include <functional>

namespace stats {

// The processors this process may run on (its affinity mask), at least 1.
unsigned usable_cpus();

// Calls work(k) for every k below count, on up to usable_cpus() threads,
// each taking the next k when it is done with one (the caller's thread is
// one of them). Each k must compute the same whichever thread runs it, so
// that the result does not depend on the number of threads. A failure is
// raised here once every thread has stopped: that of the lowest k, as a
// plain loop would raise it; no new k is started once one has failed.
void parallel_for(std::size_t count,
                  const std::function<void(std::size_t)>& work);

}  // namespace stats
