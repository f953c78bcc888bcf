#include "row_sums.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <system_error>
#include <thread>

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

unsigned usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

RowSumsFn function_of(KernelPath path) {
  switch (path) {
    case KernelPath::VectorFused:
      return row_sums_avx2_fused;
    case KernelPath::VectorPlain:
      return row_sums_avx2_plain;
    case KernelPath::Scalar:
      break;
  }
  return row_sums_scalar;
}

// Rows handed to a thread at a time; a multiple of the vector kernel's pass.
constexpr size_t rows_per_chunk = 32;
// Below this many kernel evaluations threads cost more than they save.
constexpr size_t evaluations_per_thread = size_t{1} << 21;

}  // namespace

KernelPath chosen_kernel_path() {
  static const KernelPath path = detect_kernel_path();
  return path;
}

void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairArrays& pairs, KernelPath path) {
  size_t rows = x.size();
  // Rows padded with copies of the last x, whose sums are dropped.
  size_t padded = (rows + rows_per_chunk - 1) / rows_per_chunk * rows_per_chunk;
  std::vector<float> grid(x);
  grid.resize(padded, rows > 0 ? x.back() : 0.0f);
  std::vector<float> out(sums);
  out.resize(padded, 0.0f);
  RowSumsFn fn = function_of(path);

  size_t chunks = padded / rows_per_chunk;
  size_t work = rows * std::max<size_t>(pairs.n, 1);
  size_t threads = std::min<size_t>({usable_cpus(), chunks,
                                     std::max<size_t>(work / evaluations_per_thread, 1)});
  std::atomic<size_t> next_chunk{0};
  auto worker = [&] {
    for (;;) {
      size_t chunk = next_chunk.fetch_add(1);
      if (chunk >= chunks) return;
      size_t first = chunk * rows_per_chunk;
      fn(grid.data() + first, out.data() + first, rows_per_chunk, pairs);
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the others share the chunks.
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
  out.resize(rows);
  sums = std::move(out);
}

}  // namespace app
