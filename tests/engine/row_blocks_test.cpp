// A worker that runs out of memory fails the whole call, on the calling
// thread and only once every thread has ended.
#include "row_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "profile_engine.h"

namespace {

TEST(RunOnThreads, AFailingWorkerFailsTheCallAfterEveryThreadEnds) {
  // The workers come from the process's pool: which thread runs which
  // worker, and how many run before the failure stops the rest, is the
  // pool's. What holds is that the call fails, and only once none of them
  // is still running.
  if (engine::usable_cpus() < 2) GTEST_SKIP() << "one processor: no helpers";
  struct Case {
    const char* name;
    bool caller_fails;
  };
  for (Case c :
       {Case{"a helper fails", false}, Case{"the caller fails", true}}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> running{0}, started{0}, ended{0};
    auto worker = [&] {
      ++running;
      ++started;
      bool on_caller = std::this_thread::get_id() == caller;
      if (on_caller == c.caller_fails) {
        --running;
        throw std::bad_alloc();
      }
      // The caller waits for a helper to come, so that one fails however
      // slow the pool is to wake.
      for (int waited = 0; on_caller && started < 2 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ended;
      --running;
    };
    EXPECT_THROW(engine::run_on_threads(4, worker), std::bad_alloc) << c.name;
    EXPECT_EQ(running.load(), 0) << c.name;
    int at_return = ended.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ended.load(), at_return) << c.name;
    EXPECT_LE(at_return, 3) << c.name;
  }
}

}  // namespace
