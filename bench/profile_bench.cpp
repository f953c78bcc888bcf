// The profile computation of a large sample on each path: the plain
// single-threaded loop (timed on every 32nd row and scaled to the full grid)
// against the path the tool chooses, over the same sample.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "row_sums.h"

namespace {

struct Profile {
  std::vector<float> mu, sigma, s2, x;
  app::PairArrays pairs() const { return {mu.data(), sigma.data(), s2.data(), mu.size()}; }
};

// 500,000 pairs, values 0 to 500, errors 0.5 to 5.5; 16,384 points over
// 0 to 500 by repeated addition.
const Profile& full_profile() {
  static const Profile p = [] {
    Profile s;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(0.0f, 500.0f);
    std::uniform_real_distribution<float> error(0.5f, 5.5f);
    for (int j = 0; j < 500000; ++j) {
      s.mu.push_back(value(rng));
      s.sigma.push_back(error(rng));
      s.s2.push_back(s.sigma.back() * s.sigma.back());
    }
    float dx = 500.0f / 16384.0f;
    for (float x = 0.0f; x < 500.0f; x = x + dx) s.x.push_back(x);
    return s;
  }();
  return p;
}

constexpr size_t row_stride = 32;

void BM_PlainLoop(benchmark::State& state) {
  const Profile& p = full_profile();
  std::vector<float> rows;
  for (size_t i = 0; i < p.x.size(); i += row_stride) rows.push_back(p.x[i]);
  std::vector<float> sums(rows.size());
  app::PairArrays pairs = p.pairs();
  for (auto _ : state) {
    app::row_sums_scalar(rows.data(), sums.data(), rows.size(), pairs);
    benchmark::DoNotOptimize(sums.data());
  }
  double evaluations = static_cast<double>(rows.size() * pairs.n);
  state.counters["ns_per_eval"] = benchmark::Counter(
      evaluations * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["full_profile_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / static_cast<double>(row_stride),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("every 32nd row, scaled to all rows");
}

void BM_ChosenPath(benchmark::State& state) {
  const Profile& p = full_profile();
  std::vector<float> sums;
  app::PairArrays pairs = p.pairs();
  for (auto _ : state) {
    sums.assign(p.x.size(), 0.0f);
    app::compute_row_sums(p.x, sums, pairs, app::chosen_kernel_path());
    benchmark::DoNotOptimize(sums.data());
  }
  state.counters["full_profile_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChosenPath)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
