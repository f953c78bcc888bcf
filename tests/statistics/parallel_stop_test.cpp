// A stop asked of a thread's work: its loops start no item once it is
// seen, loops inside them heed it too, and work on other threads does not;
// and the loops of a child made by fork.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "statistics/parallel.h"

namespace statistics {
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

TEST(ParallelFork, AForkedChildRunsItsLoopsOnWorkersOfItsOwn) {
  // The parent's workers started first; the child has none of their
  // threads.
  std::atomic<int> parent{0};
  parallel_for(1000, [&](std::size_t) { ++parent; });
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> seen{0};
    parallel_for(1000, [&](std::size_t) { ++seen; });
    ::_exit(seen == 1000 ? 0 : 1);
  }
  int status = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the child's loop never ended";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace statistics
