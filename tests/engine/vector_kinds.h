// The kinds of vector kernels, each a run of its own of the tests that hold
// them, so that a kind this processor lacks shows as a skipped test, by
// name and with the reason, rather than as a pass that tested another kind.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kernel_plan.h"

namespace test_kinds {

inline bool processor_has(engine::KernelKind kind) {
  __builtin_cpu_init();
  if (kind == engine::KernelKind::Avx512) {
    return __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
  }
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline const char* kind_name(engine::KernelKind kind) {
  return kind == engine::KernelKind::Avx512 ? "AVX-512" : "AVX2";
}

// A test for each vector kind, skipped where the processor has not got it.
class VectorKind : public ::testing::TestWithParam<engine::KernelKind> {
 protected:
  void SetUp() override {
    if (!processor_has(GetParam()))
      GTEST_SKIP() << "no " << kind_name(GetParam()) << " on this processor";
  }
};

inline const auto kVectorKinds =
    ::testing::Values(engine::KernelKind::Avx2, engine::KernelKind::Avx512);

inline std::string kind_suffix(
    const ::testing::TestParamInfo<engine::KernelKind>& info) {
  return info.param == engine::KernelKind::Avx512 ? "avx512" : "avx2";
}

}  // namespace test_kinds

namespace engine {

// A kind in the tests' names, as ctest lists them.
inline void PrintTo(KernelKind kind, std::ostream* out) {
  *out << test_kinds::kind_name(kind);
}

}  // namespace engine
