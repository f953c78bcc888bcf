// The AVX-512 replica of the exponential equals the platform's expf on every
// stride-th of the 2^32 inputs (PDPROFILE_SWEEP_STRIDE, 1 unless set).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "float_sweep.h"
#include "kernel_plan.h"
#include "kernels_avx512.h"

namespace {

TEST(ExpReplicaAvx512Exhaustive, EqualsThePlatformExpfOnEveryInput) {
  if (engine::kernel_plan().kind != engine::KernelKind::Avx512) {
    GTEST_SKIP() << "no AVX-512 kernels on this machine";
  }
  bool fused = engine::kernel_plan().path == engine::KernelPath::VectorFused;
  test_sweep::Outcome o = test_sweep::sweep_floats([fused](uint32_t bits) {
    float in[8] = {std::bit_cast<float>(bits)};
    float out[8];
    engine::exp8_replica_avx512(in, out, fused);
    return std::bit_cast<uint32_t>(out[0]) ==
           std::bit_cast<uint32_t>(expf(in[0]));
  });
  EXPECT_EQ(o.failures, 0u) << "first input bits " << std::hex << o.first;
}

}  // namespace
