// A stop asked of a thread's work: its loops start no item once it is
// seen, loops inside them heed it too, and work on other threads does not.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "statistics/parallel.h"

namespace stats {
namespace {

TEST(ParallelStop, LoopsOfTheAskingThreadStopAndSayStopped) {
  struct Case {
    const char* name;
    std::size_t count;
    bool asked_before, nested;
    std::size_t most_started;
  };
  const std::size_t cpus = usable_cpus();
  for (const Case& c : {
           Case{"asked before, spread over the cores", 20000, true, false, 0},
           Case{"asked before, one item run in place", 1, true, false, 0},
           // Each thread finishes the item it has, and takes no other.
           Case{"asked by an item", 20000, false, false, cpus},
           Case{"asked inside loops inside a loop", 64, false, true, cpus},
       }) {
    std::atomic<bool> asked{c.asked_before};
    std::atomic<std::size_t> started{0};
    StopWhen scope(asked);
    auto item = [&](std::size_t) {
      ++started;
      asked = true;
    };
    try {
      if (c.nested) {
        parallel_for(c.count, [&](std::size_t) { parallel_for(64, item); });
      } else {
        parallel_for(c.count, item);
      }
      ADD_FAILURE() << c.name << ": no stop raised";
    } catch (const Stopped&) {
    }
    EXPECT_LE(started.load(), c.most_started) << c.name;
    EXPECT_THROW(stop_point(), Stopped) << c.name;
  }
}

TEST(ParallelStop, NoStopWithoutAScopeOrOnAnotherThread) {
  std::atomic<bool> asked{true};
  std::vector<std::atomic<int>> seen(5000);
  EXPECT_NO_THROW(stop_point());
  {
    StopWhen scope(asked);
    // Another thread's loop is not this thread's work.
    std::thread other([&] {
      parallel_for(seen.size(), [&](std::size_t k) { ++seen[k]; });
      stop_point();
    });
    other.join();
    EXPECT_THROW(stop_point(), Stopped);
  }
  EXPECT_NO_THROW(stop_point());
  for (const auto& s : seen) ASSERT_EQ(s.load(), 1);
}

}  // namespace
}  // namespace stats
