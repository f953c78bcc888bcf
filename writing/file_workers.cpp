#include "writing/file_workers.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "writing/atomic_file.h"

namespace writing {

namespace {

// Below this much text a set is staged on the calling thread alone: a
// thread started costs more than it copies.
constexpr std::size_t kBytesAWorker = std::size_t{1} << 20;

enum Halt : int { kGoing = 0, kFailed = 1, kStopAsked = 2 };

struct Steps {
  const std::function<void(std::size_t, const StopAsk&)>* step = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<int> halt{kGoing};
  std::mutex failure_mutex;
  StepFailure first;

  void keep(std::size_t k, std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(failure_mutex);
    if (!first.failure || k < first.at) first = {k, std::move(failure)};
  }

  // Steps taken in increasing order, so that when step k fails every step
  // before it has been taken already; a failure stops the taking, not the
  // steps under way, so that the lowest step that fails is found as one
  // thread taking them in turn would find it.
  void run(const StopAsk& stop) {
    while (halt.load(std::memory_order_relaxed) == kGoing) {
      std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) break;
      try {
        (*step)(k, stop);
      } catch (...) {
        keep(k, std::current_exception());
        int going = kGoing;
        halt.compare_exchange_strong(going, kFailed);
      }
    }
  }
};

}  // namespace

std::size_t file_workers_for(std::size_t files, std::size_t bytes) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t cpus = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cpus = static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
  }
  std::size_t workers =
      std::min({files, bytes / kBytesAWorker, cpus, kMostFileWorkers});
  return std::max<std::size_t>(workers, 1);
}

StepFailure run_file_steps(
    std::size_t count, std::size_t workers, const StopAsk& stop,
    const std::function<void(std::size_t, const StopAsk&)>& step) {
  Steps steps;
  steps.step = &step;
  steps.count = count;
  // The calling thread asks the caller's stop; the others see its answer.
  StopAsk here = [&] {
    if (steps.halt.load() == kStopAsked) return true;
    if (!stop || !stop()) return false;
    int going = kGoing;
    steps.halt.compare_exchange_strong(going, kStopAsked);
    return true;
  };
  StopAsk elsewhere = [&] { return steps.halt.load() == kStopAsked; };
  std::vector<std::thread> threads;
  if (workers > 1 && count > 1) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      for (std::size_t t = 1; t < std::min(workers, count); ++t) {
        threads.emplace_back([&] { steps.run(elsewhere); });
      }
    } catch (const std::system_error&) {
      // Fewer threads: the others share the steps.
    } catch (const std::bad_alloc&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  steps.run(here);
  for (std::thread& t : threads) t.join();
  return std::move(steps.first);
}

}  // namespace writing
