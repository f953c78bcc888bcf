#include "statistics/parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace stats {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Set on the threads of a loop while they run it: a loop started from
// inside one runs on its own thread.
thread_local bool in_loop = false;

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

  void run() {
    in_loop = true;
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
    in_loop = false;
  }
};

// Threads started once and kept for every loop of the run: a map's steps
// run a few loops each, too short to start threads for every one.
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
    std::unique_lock<std::mutex> one_loop(loop_mutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loop_ = &loop;
      wanted_ = std::min(helpers, threads_.size());
      joined_ = 0;
      running_ = wanted_;
      ++generation_;
    }
    wake_.notify_all();
    loop.run();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    loop_ = nullptr;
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

  void serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (joined_ >= wanted_) continue;
      ++joined_;
      Loop* loop = loop_;
      lock.unlock();
      loop->run();
      lock.lock();
      if (--running_ == 0) done_.notify_one();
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

  std::mutex loop_mutex_;  // one loop at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Loop* loop_ = nullptr;
  std::uint64_t generation_ = 0;
  std::size_t wanted_ = 0, joined_ = 0, running_ = 0;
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

void parallel_for(std::size_t count,
                  const std::function<void(std::size_t)>& work) {
  const std::size_t threads = std::min<std::size_t>(usable_cpus(), count);
  if (threads <= 1 || in_loop) {
    for (std::size_t k = 0; k < count; ++k) {
      stop_point();
      work(k);
    }
    return;
  }
  Loop loop;
  loop.work = &work;
  loop.asked = stop_asked;
  loop.count = count;
  Workers::get().run(loop, threads - 1);
  if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace stats
