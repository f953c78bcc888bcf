// Cost of one kernel evaluation on each path, single-threaded: items per
// second are kernel evaluations.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "row_sums.h"

namespace {

struct Sample {
  std::vector<float> mu, sigma, s2, x;
  app::PairArrays pairs() const { return {mu.data(), sigma.data(), s2.data(), mu.size()}; }
};

// Values 0 to 500 with errors 0.5 to 5.5, rows across the same range.
Sample make_sample(size_t pairs, size_t rows) {
  Sample s;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(0.0f, 500.0f);
  std::uniform_real_distribution<float> error(0.5f, 5.5f);
  for (size_t j = 0; j < pairs; ++j) {
    s.mu.push_back(value(rng));
    s.sigma.push_back(error(rng));
    s.s2.push_back(s.sigma.back() * s.sigma.back());
  }
  for (size_t i = 0; i < rows; ++i) s.x.push_back(500.0f * static_cast<float>(i) / rows);
  return s;
}

// The rows of a full 16,384-point profile over 0 to 500, a sample of 4,096
// pairs: the mix of near and far pairs that a full profile meets.
void run(benchmark::State& state, app::RowSumsFn fn) {
  Sample s = make_sample(4096, 16384);
  std::vector<float> sums(s.x.size());
  app::PairArrays pairs = s.pairs();
  for (auto _ : state) {
    fn(s.x.data(), sums.data(), s.x.size(), pairs);
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.x.size() * s.mu.size()));
}

void BM_ScalarLoop(benchmark::State& state) { run(state, app::row_sums_scalar); }
void BM_VectorFused(benchmark::State& state) {
  if (app::chosen_kernel_path() != app::KernelPath::VectorFused) {
    state.SkipWithError("no fused vector path on this machine");
    return;
  }
  run(state, app::row_sums_avx2<true>);
}

BENCHMARK(BM_ScalarLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
