// The sample size line of pdstats check, for a file of n grains: n from 10
// to 10^6 and the fraction from 5 % down to 0.1 %, at 95 %. The slowest
// sizes are those the chain steps through grain by grain, up to where
// M (1 - f)^n falls below 1/2 (7,597 grains for 0.1 %). One core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "statistics/sample_size.h"

namespace {

// The last n of the chain for f: M (1 - f)^n still 1/2 or more.
int64_t last_chain_grains(double f) {
  double m = std::floor(1 / f + 1e-9);
  return static_cast<int64_t>(std::floor(std::log(0.5 / m) / std::log1p(-f)));
}

void SampleSizeLine(benchmark::State& state) {
  double f = 1.0 / static_cast<double>(state.range(1));
  int64_t n = state.range(0) < 0 ? last_chain_grains(f) : state.range(0);
  statistics::SampleSizeOptions options{f, 0.95};
  for (auto _ : state) {
    statistics::SampleSize s = statistics::sample_size(n, options);
    benchmark::DoNotOptimize(s);
  }
  state.SetLabel("n " + std::to_string(n) + ", f 1/" +
                 std::to_string(state.range(1)));
}
// n = -1: the chain's last grain count for the fraction.
BENCHMARK(SampleSizeLine)
    ->ArgsProduct({{10, 60, 117, 300, 1000, 10000, 1000000, -1},
                   {20, 100, 1000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
