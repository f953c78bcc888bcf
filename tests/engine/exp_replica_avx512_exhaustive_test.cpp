// The AVX-512 replica of the exponential equals the platform's expf on every
// stride-th of the 2^32 inputs (PDPROFILE_SWEEP_STRIDE, 1 unless set).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "kernel_plan.h"
#include "kernels_avx512.h"
#include "sweep_stride.h"

namespace {

TEST(ExpReplicaAvx512Exhaustive, EqualsThePlatformExpfOnEveryInput) {
  if (engine::kernel_plan().kind != engine::KernelKind::Avx512) {
    GTEST_SKIP() << "no AVX-512 kernels on this machine";
  }
  bool fused = engine::kernel_plan().path == engine::KernelPath::VectorFused;
  const uint64_t stride = test_support::sweep_stride();
  unsigned threads =
      std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<uint64_t> wrong(threads, 0);
  std::vector<uint32_t> first(threads, 0);
  std::vector<std::thread> workers;
  constexpr uint64_t total = uint64_t{1} << 32;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      float in[8];
      float out[8];
      uint64_t i = t * stride;
      while (i < total) {
        uint32_t bits[8];
        int n = 0;
        for (; n < 8 && i < total; ++n, i += threads * stride) {
          bits[n] = static_cast<uint32_t>(i);
          in[n] = std::bit_cast<float>(bits[n]);
        }
        for (int k = n; k < 8; ++k) in[k] = 0.0f;
        engine::exp8_replica_avx512(in, out, fused);
        for (int k = 0; k < n; ++k) {
          if (std::bit_cast<uint32_t>(out[k]) !=
              std::bit_cast<uint32_t>(expf(in[k]))) {
            if (wrong[t]++ == 0) first[t] = bits[k];
          }
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(wrong[t], 0u) << "first input bits " << std::hex << first[t];
  }
}

}  // namespace
