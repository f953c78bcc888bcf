#include "kernel_plan.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "exp_replica.h"
#include "kernels_avx2.h"
#include "kernels_scalar.h"
#include "pair_windows.h"

namespace engine {

namespace {

bool same_bits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The platform's expf on a value the compiler cannot fold at build time.
float platform_expf(float x) {
  volatile float opaque = x;
  return expf(opaque);
}

// Step 1: the build of expf, told apart on the two inputs where the fused
// and the plain build differ.
template <bool Fused>
bool replica_matches_platform_on_telling_inputs() {
  for (float x : exp_replica::telling_inputs) {
    if (!same_bits(exp_replica::expf_replica<Fused>(x), platform_expf(x))) {
      return false;
    }
  }
  return true;
}

KernelPath platform_expf_build() {
  if (replica_matches_platform_on_telling_inputs<true>()) {
    return KernelPath::VectorFused;
  }
  if (replica_matches_platform_on_telling_inputs<false>()) {
    return KernelPath::VectorPlain;
  }
  return KernelPath::Scalar;
}

// Step 2: the vector replica's self-check, on a few thousand inputs across
// the kernel's range, the telling two and the special values among them.
bool vector_replica_agrees(bool fused) {
  constexpr int count = 4096;
  alignas(32) float in[count];
  for (int i = 0; i < count - 8; ++i) {
    in[i] = -110.0f + 112.0f * static_cast<float>(i) / (count - 8);
  }
  const float specials[8] = {exp_replica::telling_inputs[0],
                             exp_replica::telling_inputs[1],
                             -INFINITY,
                             INFINITY,
                             NAN,
                             exp_replica::underflow_below,
                             exp_replica::overflow_above,
                             -0.0f};
  std::copy(specials, specials + 8, in + count - 8);
  for (int i = 0; i < count; i += 8) {
    float out[8];
    exp8_replica(in + i, out, fused);
    for (int k = 0; k < 8; ++k) {
      if (!same_bits(out[k], platform_expf(in[i + k]))) return false;
    }
  }
  return true;
}

// Step 3: expf is +0 on the first input below the bound and on a few far
// below it.
bool platform_expf_is_zero_below_bound() {
  for (float x : {std::nextafter(-zero_exponent_bound, -INFINITY), -104.0f,
                  -110.0f, -150.0f, -1000.0f, -FLT_MAX}) {
    if (!same_bits(platform_expf(x), 0.0f)) return false;
  }
  return true;
}

KernelPlan plan_for(KernelPath path, bool zero_terms_skippable) {
  switch (path) {
    case KernelPath::VectorFused:
      return {row_sums_avx2<true>, windowed_row_sums_avx2<true>,
              zero_terms_skippable, path, "avx2, fused expf"};
    case KernelPath::VectorPlain:
      return {row_sums_avx2<false>, windowed_row_sums_avx2<false>,
              zero_terms_skippable, path, "avx2, plain expf"};
    case KernelPath::Scalar:
      break;
  }
  return {row_sums_scalar, row_sums_scalar, zero_terms_skippable,
          KernelPath::Scalar, "scalar"};
}

KernelPlan make_plan() {
  bool skippable = platform_expf_is_zero_below_bound();
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    return plan_for(KernelPath::Scalar, skippable);
  }
  KernelPath build = platform_expf_build();
  if (build == KernelPath::Scalar ||
      !vector_replica_agrees(build == KernelPath::VectorFused)) {
    return plan_for(KernelPath::Scalar, skippable);
  }
  return plan_for(build, skippable);
}

}  // namespace

const KernelPlan& kernel_plan() {
  static const KernelPlan plan = make_plan();
  return plan;
}

const KernelPlan& scalar_plan() {
  static const KernelPlan plan =
      plan_for(KernelPath::Scalar, kernel_plan().zero_terms_skippable);
  return plan;
}

KernelPath chosen_kernel_path() { return kernel_plan().path; }

}  // namespace engine
