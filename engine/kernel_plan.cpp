#include "kernel_plan.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "exp_replica.h"
#include "kernels_avx2.h"
#include "kernels_avx512.h"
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
using Exp8Fn = void (*)(const float* in, float* out, bool fused);

bool vector_replica_agrees(Exp8Fn exp8, bool fused) {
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
    exp8(in + i, out, fused);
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

bool has_avx512() {
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
}

KernelPlan plan_for(KernelKind kind, KernelPath build,
                    bool zero_terms_skippable) {
  bool fused = build == KernelPath::VectorFused;
  switch (kind) {
    case KernelKind::Avx512:
      return {fused ? row_sums_avx512<true> : row_sums_avx512<false>,
              fused ? windowed_row_sums_avx512<true>
                    : windowed_row_sums_avx512<false>,
              zero_terms_skippable,
              build,
              kind,
              fused ? "avx512, fused expf" : "avx512, plain expf"};
    case KernelKind::Avx2:
      return {
          fused ? row_sums_avx2<true> : row_sums_avx2<false>,
          fused ? windowed_row_sums_avx2<true> : windowed_row_sums_avx2<false>,
          zero_terms_skippable,
          build,
          kind,
          fused ? "avx2, fused expf" : "avx2, plain expf"};
    case KernelKind::Scalar:
      break;
  }
  return {row_sums_scalar,    row_sums_scalar,    zero_terms_skippable,
          KernelPath::Scalar, KernelKind::Scalar, "scalar"};
}

// Every plan this machine can run, the scalar one first and the chosen one
// last: the widest vectors whose replica agrees with the platform's expf.
std::vector<KernelPlan> make_plans() {
  bool skippable = platform_expf_is_zero_below_bound();
  std::vector<KernelPlan> plans = {
      plan_for(KernelKind::Scalar, KernelPath::Scalar, skippable)};
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    return plans;
  KernelPath build = platform_expf_build();
  if (build == KernelPath::Scalar) return plans;
  bool fused = build == KernelPath::VectorFused;
  if (vector_replica_agrees(exp8_replica, fused)) {
    plans.push_back(plan_for(KernelKind::Avx2, build, skippable));
  }
  if (has_avx512() && vector_replica_agrees(exp8_replica_avx512, fused)) {
    plans.push_back(plan_for(KernelKind::Avx512, build, skippable));
  }
  return plans;
}

}  // namespace

const std::vector<KernelPlan>& plans_this_machine_runs() {
  static const std::vector<KernelPlan> plans = make_plans();
  return plans;
}

const KernelPlan& kernel_plan() { return plans_this_machine_runs().back(); }

const KernelPlan& scalar_plan() { return plans_this_machine_runs().front(); }

KernelPath chosen_kernel_path() { return kernel_plan().path; }

}  // namespace engine
