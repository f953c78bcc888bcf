// A worker that runs out of memory fails the whole call, on the calling
// thread and only once every thread has ended.
#include "row_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace {

TEST(RunOnThreads, AFailingWorkerFailsTheCallAfterEveryThreadEnds) {
  struct Case {
    const char* name;
    bool caller_fails;
  };
  for (Case c :
       {Case{"a helper fails", false}, Case{"the caller fails", true}}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> ended{0};
    auto worker = [&] {
      bool on_caller = std::this_thread::get_id() == caller;
      if (on_caller == c.caller_fails) throw std::bad_alloc();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ended;
    };
    EXPECT_THROW(engine::run_on_threads(4, worker), std::bad_alloc) << c.name;
    EXPECT_EQ(ended.load(), c.caller_fails ? 3 : 1) << c.name;
  }
}

}  // namespace
