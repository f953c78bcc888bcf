// The one pool of threads: a profile summed inside an item of a loop (its
// batches open loops of their own from another thread while the pool is
// busy) ends with the rows it has alone, and the engine's sums are never cut
// short by a stop asked of the caller's loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <vector>

#include "profile_engine.h"

namespace {

struct Sample {
  std::vector<float> value, error;
};

// More pairs than two batches, so that the sums go to the background.
Sample spread_sample(unsigned seed) {
  std::mt19937 bits(seed);
  std::uniform_real_distribution<float> age(0.0f, 4000.0f);
  Sample s;
  for (size_t k = 0; k < 2 * engine::ProfileSums::kBatchPairs + 7; ++k) {
    float v = age(bits);
    s.value.push_back(v);
    s.error.push_back(0.5f + v * 0.02f);
  }
  return s;
}

// Rows compared by their bits: NaN rows and signed zeros too.
bool same_rows(const std::vector<engine::ProfileRow>& a,
               const std::vector<engine::ProfileRow>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

std::vector<engine::ProfileRow> profile_of(const engine::Grid& grid,
                                           const Sample& s) {
  return engine::compute_profile(grid, s.value.data(), s.error.data(),
                                 s.value.size());
}

TEST(ThreadPool, ProfilesInsideTheItemsOfALoopAreTheirRowsAlone) {
  engine::Grid grid = engine::walk_grid(0.0f, 4000.0f);
  std::vector<Sample> samples;
  std::vector<std::vector<engine::ProfileRow>> alone;
  for (unsigned k = 0; k < 6; ++k) {
    samples.push_back(spread_sample(k));
    alone.push_back(profile_of(grid, samples.back()));
  }
  std::vector<std::vector<engine::ProfileRow>> inside(samples.size());
  auto loop = std::async(std::launch::async, [&] {
    engine::parallel_for(samples.size(), [&](size_t k) {
      inside[k] = profile_of(grid, samples[k]);
    });
  });
  if (loop.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
    // The pool's threads wait on each other: nothing can end the test.
    std::fputs("the loop never ended: the pool is deadlocked\n", stderr);
    std::abort();
  }
  loop.get();
  for (size_t k = 0; k < samples.size(); ++k) {
    EXPECT_TRUE(same_rows(inside[k], alone[k])) << "sample " << k;
  }
}

TEST(ThreadPool, AStopAskedOfTheCallerLeavesTheEngineSumsWhole) {
  engine::Grid grid = engine::walk_grid(0.0f, 4000.0f);
  Sample s = spread_sample(9);
  std::vector<engine::ProfileRow> whole = profile_of(grid, s);
  std::atomic<bool> asked{true};
  engine::StopWhen scope(asked);
  EXPECT_THROW(engine::stop_point(), engine::Stopped);
  std::vector<engine::ProfileRow> under_stop;
  ASSERT_NO_THROW(under_stop = profile_of(grid, s));
  EXPECT_TRUE(same_rows(under_stop, whole));
}

}  // namespace
