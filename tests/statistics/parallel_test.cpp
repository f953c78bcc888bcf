// Work spread over the cores: every item once, the failure a plain loop
// would meet, and results that are the same bits on one core as on all.
#include "statistics/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "statistics/profile_metrics.h"
#include "statistics/scaling.h"

namespace statistics {
namespace {

// While it lives, this thread (and so every loop it starts) may run on one
// processor only.
class OneCpu {
 public:
  OneCpu() {
    CPU_ZERO(&saved_);
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCpu() { sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

 private:
  cpu_set_t saved_;
};

TEST(ParallelFor, EveryItemOnceAndTheFirstFailure) {
  std::vector<std::atomic<int>> seen(5000);
  parallel_for(seen.size(), [&](std::size_t k) { ++seen[k]; });
  for (const auto& s : seen) ASSERT_EQ(s.load(), 1);

  // Items 700 and 300 fail (700 may well fail first): 300 is raised.
  try {
    parallel_for(5000, [](std::size_t k) {
      if (k == 700 || k == 300) throw std::runtime_error(std::to_string(k));
    });
    ADD_FAILURE() << "no failure raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "300");
  }
  // A loop inside a loop runs on its own thread.
  std::atomic<int> inner{0};
  parallel_for(
      8, [&](std::size_t) { parallel_for(8, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 64);
}

TEST(ParallelFor, NonmetricMapIsTheSameOnOneCoreAsOnAll) {
  // 300 samples in six dimensions: several pieces of pairs a step.
  std::mt19937 bits(3);
  std::uniform_real_distribution<double> unit(0, 1);
  Eigen::MatrixXd p(300, 6);
  for (Eigen::Index i = 0; i < p.rows(); ++i)
    for (Eigen::Index k = 0; k < p.cols(); ++k) p(i, k) = unit(bits);
  Eigen::MatrixXd d(p.rows(), p.rows());
  for (Eigen::Index i = 0; i < p.rows(); ++i) {
    for (Eigen::Index j = 0; j < p.rows(); ++j) {
      // Rounded: tied dissimilarities too.
      d(i, j) = std::round(20 * (p.row(i) - p.row(j)).norm()) / 20;
    }
  }
  Scaling all = nonmetric_scaling(d);
  Scaling one;
  {
    OneCpu pinned;
    ASSERT_EQ(usable_cpus(), 1u);
    one = nonmetric_scaling(d);
  }
  EXPECT_EQ(all.stress, one.stress);
  EXPECT_TRUE(all.points == one.points);
  EXPECT_TRUE(all.fit == one.fit);
}

TEST(ParallelFor, ProfileMetricsAreTheSameOnOneCoreAsOnAll) {
  // 70 profiles: three tiles of profiles a side.
  std::mt19937 bits(5);
  std::uniform_real_distribution<double> unit(0, 1);
  ProfileSet set;
  for (int k = 0; k < 70; ++k) {
    profiles::Profile p;
    for (int row = 0; row < 300; ++row) {
      p.x.push_back(row);
      p.density.push_back(unit(bits) / 150);
    }
    set.profiles.push_back(std::move(p));
  }
  set.row_width.assign(300, 1.0);
  ProfileMetrics all = profile_metrics(set);
  ProfileMetrics one;
  {
    OneCpu pinned;
    one = profile_metrics(set);
  }
  EXPECT_TRUE(all.similarity == one.similarity);
  EXPECT_TRUE(all.likeness == one.likeness);
  EXPECT_TRUE(all.r2 == one.r2);
}

}  // namespace
}  // namespace statistics
