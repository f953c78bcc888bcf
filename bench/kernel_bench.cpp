// Cost of one kernel evaluation on each path, single-threaded: items per
// second are kernel evaluations.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kernel_plan.h"
#include "kernels_avx2.h"
#include "kernels_scalar.h"
#include "pair_columns.h"

namespace {

struct Sample {
  engine::PairColumns pairs;
  std::vector<float> x;
};

// Values 0 to 500 with errors 0.5 to 5.5, rows across the same range.
Sample make_sample(size_t pairs, size_t rows) {
  Sample s;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(0.0f, 500.0f);
  std::uniform_real_distribution<float> error(0.5f, 5.5f);
  for (size_t j = 0; j < pairs; ++j) {
    float v = value(rng);
    s.pairs.add(v, error(rng));
  }
  for (size_t i = 0; i < rows; ++i) s.x.push_back(500.0f * static_cast<float>(i) / rows);
  return s;
}

// The rows of a full 16,384-point profile over 0 to 500, a sample of 4,096
// pairs: the mix of near and far pairs that a full profile meets.
void run(benchmark::State& state, engine::RowSumsFn fn) {
  Sample s = make_sample(4096, 16384);
  std::vector<float> sums(s.x.size());
  engine::PairView pairs = s.pairs.view();
  for (auto _ : state) {
    fn(s.x.data(), sums.data(), s.x.size(), pairs);
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.x.size() * pairs.n));
}

void BM_ScalarLoop(benchmark::State& state) { run(state, engine::row_sums_scalar); }
void BM_VectorFused(benchmark::State& state) {
  if (engine::chosen_kernel_path() != engine::KernelPath::VectorFused) {
    state.SkipWithError("no fused vector path on this machine");
    return;
  }
  run(state, engine::row_sums_avx2<true>);
}

BENCHMARK(BM_ScalarLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
