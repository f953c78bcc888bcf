// The vector replica of the platform's expf against expf itself on every
// float input, spread over the machine's threads; and the vector replicas of
// the other build against its scalar replica.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "exp_replica.h"
#include "float_sweep.h"
#include "kernel_plan.h"
#include "kernels_avx2.h"
#include "kernels_avx512.h"
#include "sweep_stride.h"
#include "vector_kinds.h"

namespace {

using engine::KernelPath;

TEST(ExpReplica, VectorReplicaEqualsThePlatformExpfOnEveryInput) {
  KernelPath path = engine::chosen_kernel_path();
  if (path == KernelPath::Scalar)
    GTEST_SKIP() << "no vector path on this machine";
  bool fused = path == KernelPath::VectorFused;
  const uint64_t stride = test_support::sweep_stride();
  const uint64_t count = test_support::sweep_count(uint64_t{1} << 32, stride);
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<uint64_t> mismatches(threads, 0);
  std::vector<uint32_t> first_bad(threads, 0);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      uint64_t begin = count * t / threads / 8 * 8;
      uint64_t end =
          t + 1 == threads ? count : count * (t + 1) / threads / 8 * 8;
      alignas(32) float in[8];
      alignas(32) float out[8];
      for (uint64_t i = begin; i < end; i += 8) {
        // A last group short of eight lanes repeats its last input.
        for (int k = 0; k < 8; ++k) {
          const uint64_t input = std::min(i + k, end - 1) * stride;
          in[k] = std::bit_cast<float>(static_cast<uint32_t>(input));
        }
        engine::exp8_replica(in, out, fused);
        for (int k = 0; k < 8; ++k) {
          float want = expf(in[k]);
          if (std::bit_cast<uint32_t>(out[k]) !=
              std::bit_cast<uint32_t>(want)) {
            if (mismatches[t]++ == 0)
              first_bad[t] = std::bit_cast<uint32_t>(in[k]);
          }
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(mismatches[t], 0u) << "first input " << std::hex << first_bad[t];
  }
}

// The build the platform does not have ships for machines that have it and
// is tried nowhere else on this one: the vector replica of it of each kind
// against the scalar replica, on every stride-th input.
class ExpReplicaOfKind : public test_kinds::VectorKind {};

INSTANTIATE_TEST_SUITE_P(Isa, ExpReplicaOfKind, test_kinds::kVectorKinds,
                         test_kinds::kind_suffix);

TEST_P(ExpReplicaOfKind, OtherBuildsVectorReplicasEqualItsScalarReplica) {
  KernelPath path = engine::chosen_kernel_path();
  if (path == KernelPath::Scalar)
    GTEST_SKIP() << "no vector path on this machine";
  const bool fused = path != KernelPath::VectorFused;
  void (*exp8)(const float* in, float* out, bool fused) =
      GetParam() == engine::KernelKind::Avx512 ? engine::exp8_replica_avx512
                                               : engine::exp8_replica;
  test_sweep::Outcome o = test_sweep::sweep_floats([&](uint32_t bits) {
    float in[8] = {std::bit_cast<float>(bits)};
    float out[8];
    exp8(in, out, fused);
    float want = fused ? engine::exp_replica::expf_replica<true>(in[0])
                       : engine::exp_replica::expf_replica<false>(in[0]);
    return std::bit_cast<uint32_t>(out[0]) == std::bit_cast<uint32_t>(want);
  });
  EXPECT_EQ(o.failures, 0u) << "first input bits " << std::hex << o.first;
}

}  // namespace
