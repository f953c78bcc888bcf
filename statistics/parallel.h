// Work spread over the cores the process may run on, split so that the
// result never depends on how many there are.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace stats {

// Thrown by parallel_for and stop_point once a stop asked for by the
// caller's thread is seen (StopWhen). Not a failure of the work, so no
// std::exception: nothing that reports failures takes it for one.
struct Stopped {};

// While it lives, loops started on this thread (and loops inside them, on
// any thread) start no new item once `asked` is set, and stop_point on
// this thread throws Stopped: for a caller that must be able to end a long
// run early (the Python package, when its user interrupts). Scopes nest;
// the innermost counts.
class StopWhen {
 public:
  explicit StopWhen(const std::atomic<bool>& asked);
  ~StopWhen();
  StopWhen(const StopWhen&) = delete;
  StopWhen& operator=(const StopWhen&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Throws Stopped where a stop was asked of this thread's work; between the
// steps of long work that are not items of a loop.
void stop_point();

// The processors this process may run on (its affinity mask), at least 1.
unsigned usable_cpus();

// Calls work(k) for every k below count, on up to usable_cpus() threads,
// each taking the next k when it is done with one (the caller's thread is
// one of them). Each k must compute the same whichever thread runs it, so
// that the result does not depend on the number of threads. A failure is
// raised here once every thread has stopped: that of the lowest k, as a
// plain loop would raise it; no new k is started once one has failed. A
// stop asked (StopWhen) ends the loop as a failure of its next item would,
// with Stopped.
void parallel_for(std::size_t count,
                  const std::function<void(std::size_t)>& work);

}  // namespace stats
