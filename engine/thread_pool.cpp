#include "thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "profile_engine.h"

namespace engine {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The stop this thread's work heeds: its StopWhen's, or on a loop's
// thread the loop's.
thread_local const std::atomic<bool>* stop_asked = nullptr;

bool stopping() {
  return stop_asked != nullptr && stop_asked->load(std::memory_order_relaxed);
}

// One loop: items taken in increasing order, so when item k fails every
// item before it has been taken already, and the lowest failure is the
// one a plain loop would have met first.
struct Loop {
  const std::function<void(std::size_t)>* work = nullptr;
  const std::atomic<bool>* asked = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;
  std::size_t failed_at = kNone;
  std::exception_ptr failure;
  // Kept under the pool's lock.
  std::size_t wanted = 0;   // helpers still to join
  std::size_t running = 0;  // helpers joined and not yet done

  void run() {
    const std::atomic<bool>* outer = stop_asked;
    stop_asked = asked;
    while (!stop.load(std::memory_order_relaxed)) {
      std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) break;
      try {
        if (stopping()) throw Stopped{};
        (*work)(k);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_mutex);
        if (k < failed_at) {
          failed_at = k;
          failure = std::current_exception();
        }
        stop = true;
      }
    }
    stop_asked = outer;
  }
};

// Threads started once and kept for every loop of the run: a map's steps
// and a profile's batches run many loops each, too short to start threads
// for every one. Several loops may be open at once (from several threads,
// or a loop inside an item of another): an idle worker joins the newest
// that still wants helpers, and the thread that opened a loop works on it
// too, so every loop ends even when no worker is free.
class Workers {
 public:
  // The process's workers, started at the first loop (never stopped: they
  // wait until the process ends). A child made by fork has none of its
  // parent's threads (Python's multiprocessing forks): its first loop
  // starts workers of its own.
  static Workers& get() {
    static const bool forgotten_at_fork = [] {
      ::pthread_atfork([] { made_mutex().lock(); },
                       [] { made_mutex().unlock(); },
                       [] {
                         made_mutex().unlock();
                         process_workers() = nullptr;  // their threads are gone
                       });
      return true;
    }();
    (void)forgotten_at_fork;
    std::lock_guard<std::mutex> lock(made_mutex());
    Workers*& workers = process_workers();
    if (workers == nullptr) workers = new Workers(usable_cpus());
    return *workers;
  }

  // Runs the loop on the calling thread and up to helpers others; returns
  // once every one of them is done with it.
  void run(Loop& loop, std::size_t helpers) {
    bool opened = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loop.wanted = std::min(helpers, threads_.size());
      opened = loop.wanted > 0;
      if (opened) open_.push_back(&loop);
    }
    if (opened) wake_.notify_all();
    loop.run();
    std::unique_lock<std::mutex> lock(mutex_);
    // Every item is taken: a helper that has not joined yet need not.
    close(loop);
    done_.wait(lock, [&] { return loop.running == 0; });
  }

 private:
  explicit Workers(unsigned cpus) {
    try {
      for (unsigned t = 1; t < cpus; ++t)
        threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // Fewer threads: the others share the work.
    } catch (const std::bad_alloc&) {
    }
  }

  void close(Loop& loop) {
    loop.wanted = 0;
    open_.erase(std::remove(open_.begin(), open_.end(), &loop), open_.end());
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !open_.empty(); });
      Loop* loop = open_.back();
      ++loop->running;
      if (--loop->wanted == 0) close(*loop);
      lock.unlock();
      loop->run();
      lock.lock();
      if (--loop->running == 0) done_.notify_all();
    }
  }

  static std::mutex& made_mutex() {
    static std::mutex made;
    return made;
  }
  static Workers*& process_workers() {
    static Workers* workers = nullptr;
    return workers;
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<Loop*> open_;  // loops that want helpers, the newest last
  std::vector<std::thread> threads_;
};

}  // namespace

StopWhen::StopWhen(const std::atomic<bool>& asked) : outer_(stop_asked) {
  stop_asked = &asked;
}

StopWhen::~StopWhen() { stop_asked = outer_; }

void stop_point() {
  if (stopping()) throw Stopped{};
}

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

void run_items(std::size_t count, std::size_t helpers,
               const std::function<void(std::size_t)>& work, bool heed_stops) {
  Loop loop;
  loop.work = &work;
  loop.asked = heed_stops ? stop_asked : nullptr;
  loop.count = count;
  if (helpers == 0 || count <= 1) {
    loop.run();
  } else {
    Workers::get().run(loop, std::min(helpers, count - 1));
  }
  if (loop.failure) std::rethrow_exception(loop.failure);
}

void parallel_for(std::size_t count,
                  const std::function<void(std::size_t)>& work) {
  const std::size_t threads = std::min<std::size_t>(usable_cpus(), count);
  run_items(count, threads > 0 ? threads - 1 : 0, work, true);
}

}  // namespace engine
