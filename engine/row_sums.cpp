#include "row_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "exp_replica.h"

namespace app {

namespace {

bool same_bits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The platform's expf on a value the compiler cannot fold at build time.
float platform_expf(float x) {
  volatile float opaque = x;
  return expf(opaque);
}

template <bool Fused>
bool replica_matches_platform_on_telling_inputs() {
  for (float x : exp_replica::telling_inputs) {
    if (!same_bits(exp_replica::expf_replica<Fused>(x), platform_expf(x))) {
      return false;
    }
  }
  return true;
}

// A few thousand inputs across the kernel's range, the telling two and the
// special values among them.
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

KernelPath detect_kernel_path() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    return KernelPath::Scalar;
  }
  if (replica_matches_platform_on_telling_inputs<true>()) {
    return vector_replica_agrees(true) ? KernelPath::VectorFused
                                       : KernelPath::Scalar;
  }
  if (replica_matches_platform_on_telling_inputs<false>()) {
    return vector_replica_agrees(false) ? KernelPath::VectorPlain
                                        : KernelPath::Scalar;
  }
  return KernelPath::Scalar;
}

}  // namespace

RowSumsFns row_sums_functions(KernelPath path) {
  switch (path) {
    case KernelPath::VectorFused:
      return {row_sums_avx2<true>, windowed_row_sums_avx2<true>};
    case KernelPath::VectorPlain:
      return {row_sums_avx2<false>, windowed_row_sums_avx2<false>};
    case KernelPath::Scalar:
      break;
  }
  return {row_sums_scalar, row_sums_scalar};
}

KernelPath chosen_kernel_path() {
  static const KernelPath path = detect_kernel_path();
  return path;
}

}  // namespace app
