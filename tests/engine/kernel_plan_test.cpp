// The start-up plan: the same kernels on every start on one machine, busy
// or idle, and a plan of each kind this machine runs.
#include "kernel_plan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// The name of the AVX2 plan a start took (the last AVX2 one of its list),
// or empty where the machine runs none.
std::string avx2_choice(const std::vector<KernelPlan>& plans) {
  std::string name;
  for (const KernelPlan& plan : plans) {
    if (plan.kind == KernelKind::Avx2) name = plan.name;
  }
  return name;
}

TEST(KernelPlan, EveryStartUpTakesTheSamePlanBusyOrIdle) {
  const std::string taken = kernel_plan().name;
  const std::string avx2 = avx2_choice(plans_this_machine_runs());
  // Half the start-ups on an idle machine, half while every processor is
  // kept busy, where a choice by timing went astray.
  std::atomic<bool> done{false};
  std::vector<std::thread> load;
  for (int start = 0; start < 200; ++start) {
    if (start == 100) {
      for (unsigned k = 0; k < std::thread::hardware_concurrency(); ++k) {
        load.emplace_back([&done] {
          volatile float sink = 1.0f;
          while (!done.load(std::memory_order_relaxed)) {
            sink = std::sqrt(sink + 1.0f);
          }
        });
      }
    }
    const std::vector<KernelPlan> plans = make_kernel_plans();
    ASSERT_FALSE(plans.empty());
    EXPECT_EQ(plans.back().name, taken) << "start-up " << start;
    EXPECT_EQ(avx2_choice(plans), avx2) << "start-up " << start;
    EXPECT_EQ(plans.front().kind, KernelKind::Scalar);
  }
  done = true;
  for (std::thread& t : load) t.join();
}

TEST(KernelPlan, TakesTheWidestKindWithFloatDivisions) {
  const std::vector<KernelPlan>& plans = plans_this_machine_runs();
  for (const KernelPlan& plan : plans) {
    EXPECT_LE(static_cast<int>(plan.kind), static_cast<int>(plans.back().kind))
        << plan.name;
  }
  const std::string avx2 = avx2_choice(plans);
  if (!avx2.empty()) {
    EXPECT_NE(avx2.find("float divisions"), std::string::npos) << avx2;
  }
}

}  // namespace
}  // namespace engine
