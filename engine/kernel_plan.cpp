#include "kernel_plan.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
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
  for (float x : exp_replica::kTellingInputs) {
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
  constexpr int kCount = 4096;
  alignas(32) float in[kCount];
  for (int i = 0; i < kCount - 8; ++i) {
    in[i] = -110.0f + 112.0f * static_cast<float>(i) / (kCount - 8);
  }
  const float specials[8] = {exp_replica::kTellingInputs[0],
                             exp_replica::kTellingInputs[1],
                             -INFINITY,
                             INFINITY,
                             NAN,
                             exp_replica::kUnderflowBelow,
                             exp_replica::kOverflowAbove,
                             -0.0f};
  std::copy(specials, specials + 8, in + kCount - 8);
  for (int i = 0; i < kCount; i += 8) {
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
  for (float x : {std::nextafter(-kZeroExponentBound, -INFINITY), -104.0f,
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

template <bool Fused>
KernelPlan avx512_plan(bool zero_terms_skippable) {
  return {row_sums_avx512<Fused>,
          windowed_row_sums_avx512<Fused>,
          spanning_pairs_avx512,
          zero_terms_skippable,
          Fused ? KernelPath::VectorFused : KernelPath::VectorPlain,
          KernelKind::Avx512,
          Fused ? "avx512, fused expf" : "avx512, plain expf"};
}

template <bool Fused, Avx2Lookup Lookup, Avx2Division Division>
KernelPlan avx2_plan(bool zero_terms_skippable, const char* name) {
  return {row_sums_avx2<Fused, Lookup, Division>,
          windowed_row_sums_avx2<Fused, Lookup, Division>,
          spanning_pairs_avx2,
          zero_terms_skippable,
          Fused ? KernelPath::VectorFused : KernelPath::VectorPlain,
          KernelKind::Avx2,
          name};
}

// The four AVX2 plans of one build of the exponential.
template <bool Fused>
std::vector<KernelPlan> avx2_plans(bool skippable) {
  using L = Avx2Lookup;
  using D = Avx2Division;
  return {avx2_plan<Fused, L::Gather, D::Float>(
              skippable, Fused ? "avx2 gather, float divisions, fused expf"
                               : "avx2 gather, float divisions, plain expf"),
          avx2_plan<Fused, L::Permute, D::Float>(
              skippable, Fused ? "avx2 permutes, float divisions, fused expf"
                               : "avx2 permutes, float divisions, plain expf"),
          avx2_plan<Fused, L::Gather, D::Reciprocal>(
              skippable, Fused ? "avx2 gather, reciprocals, fused expf"
                               : "avx2 gather, reciprocals, plain expf"),
          avx2_plan<Fused, L::Permute, D::Reciprocal>(
              skippable, Fused ? "avx2 permutes, reciprocals, fused expf"
                               : "avx2 permutes, reciprocals, plain expf")};
}

// Step 4: the AVX2 plan for this processor, from what it is, never from a
// timing: a timing at start-up on a loaded machine sometimes crowned a
// plan 1.4 to 1.8 times slower, so the choice changed from one start to
// the next. All plans give the same bits; only the speed differs.
// - Float divisions: the products with double reciprocals widen every lane
//   to double and cost as much or more (1.25 to 1.6 ns a term against 1.1
//   to 1.3 on AMD's Zen 4, kernel_bench).
// - Gathers, except where the processor's gathers are slow: AMD's families
//   15h (Excavator) and 17h (Zen, Zen 2) run them as microcode, and an
//   Intel core whose gathers carry the microcode's mitigation of gather data
//   sampling takes several times as long over them. There the lookups are
//   permutes (the permutes take about 1.3 times as long as the gathers on
//   Zen 4).
bool gathers_are_slow() {
  if (__builtin_cpu_is("amdfam15h") || __builtin_cpu_is("amdfam17h")) {
    return true;
  }
  if (!__builtin_cpu_is("intel")) return false;
  std::ifstream state(
      "/sys/devices/system/cpu/vulnerabilities/gather_data_sampling");
  std::string word;
  state >> word;
  return word == "Mitigation:";
}

// The index in avx2_plans of the one this processor takes.
constexpr size_t kGatherFloat = 0;
constexpr size_t kPermuteFloat = 1;

}  // namespace

// Every plan this machine can run, the scalar one first and the chosen one
// last: AVX-512 where the processor has it and its replica agrees with the
// platform's expf; else the AVX2 lookups and divisions of step 4.
std::vector<KernelPlan> make_kernel_plans() {
  bool skippable = platform_expf_is_zero_below_bound();
  std::vector<KernelPlan> plans = {
      {row_sums_scalar, row_sums_scalar, spanning_pairs_scalar, skippable,
       KernelPath::Scalar, KernelKind::Scalar, "scalar"}};
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    return plans;
  KernelPath build = platform_expf_build();
  if (build == KernelPath::Scalar) return plans;
  bool fused = build == KernelPath::VectorFused;
  bool avx512 =
      has_avx512() && vector_replica_agrees(exp8_replica_avx512, fused);
  if (vector_replica_agrees(exp8_replica, fused)) {
    std::vector<KernelPlan> avx2 =
        fused ? avx2_plans<true>(skippable) : avx2_plans<false>(skippable);
    // The one this processor takes last among them, also where AVX-512
    // is taken: the plan of a processor like this one without AVX-512, or
    // whose AVX-512 replica failed its check.
    std::swap(avx2[gathers_are_slow() ? kPermuteFloat : kGatherFloat],
              avx2.back());
    plans.insert(plans.end(), avx2.begin(), avx2.end());
  }
  if (avx512) {
    plans.push_back(fused ? avx512_plan<true>(skippable)
                          : avx512_plan<false>(skippable));
  }
  return plans;
}

const std::vector<KernelPlan>& plans_this_machine_runs() {
  static const std::vector<KernelPlan> plans = make_kernel_plans();
  return plans;
}

const KernelPlan& kernel_plan() { return plans_this_machine_runs().back(); }

const KernelPlan& scalar_plan() { return plans_this_machine_runs().front(); }

KernelPath chosen_kernel_path() { return kernel_plan().path; }

}  // namespace engine
