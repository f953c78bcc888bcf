// pdstats kde at the scale it is made for: the Botev KDE of 2.5 million
// grains (a global compilation) on 16,384 points, bandwidth included, and
// 1,000 samples of 300 grains in one run, from their files to the text of
// every KDE and record (all but writing them). Detrital ages: a mixture of
// five populations from 95 to 2,700 Ma, grid 0 to 4,000. Wall-clock times,
// on every core the process may run on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "samples/kde.h"
#include "samples/kde_botev.h"
#include "samples/kde_file.h"
#include "statistics/sample_source.h"
#include "writing/atomic_file.h"

namespace {

std::vector<float> ages(std::mt19937_64& rng, std::size_t n) {
  struct Population {
    double mean, sd, share;
  };
  constexpr Population kPopulations[] = {{95, 4, 0.10},
                                         {420, 15, 0.20},
                                         {1050, 40, 0.35},
                                         {1800, 50, 0.20},
                                         {2700, 60, 0.15}};
  std::discrete_distribution<int> which({0.10, 0.20, 0.35, 0.20, 0.15});
  std::vector<float> out(n);
  for (float& v : out) {
    const Population& p = kPopulations[which(rng)];
    v = static_cast<float>(std::normal_distribution<double>(p.mean, p.sd)(rng));
  }
  return out;
}

samples::KdeSettings botev_settings(float bandwidth) {
  samples::KdeSettings s;
  s.method = samples::KdeMethod::Botev;
  s.bandwidth = bandwidth;
  s.grid = {samples::KdeGrid::Kind::Points, 0, 4000, 0,
            samples::kDefaultKdePoints};
  return s;
}

void BM_BotevKdeOf2_5MillionGrains(benchmark::State& state) {
  std::mt19937_64 rng(25);
  samples::SamplePairs pairs;
  pairs.value = ages(rng, 2500000);
  pairs.error.assign(pairs.value.size(), 1);
  for (auto _ : state) {
    auto h = samples::botev_bandwidth(pairs.value);
    samples::KdeRows rows = samples::kde_rows(
        pairs, botev_settings(static_cast<float>(h->bandwidth)));
    benchmark::DoNotOptimize(rows.density.data());
  }
}
BENCHMARK(BM_BotevKdeOf2_5MillionGrains)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_BotevBandwidthOf2_5MillionGrains(benchmark::State& state) {
  std::mt19937_64 rng(25);
  std::vector<float> values = ages(rng, 2500000);
  for (auto _ : state)
    benchmark::DoNotOptimize(samples::botev_bandwidth(values));
}
BENCHMARK(BM_BotevBandwidthOf2_5MillionGrains)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_BotevBandwidthOf300Grains(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::vector<float> values = ages(rng, 300);
  for (auto _ : state)
    benchmark::DoNotOptimize(samples::botev_bandwidth(values));
}
BENCHMARK(BM_BotevBandwidthOf300Grains)->Unit(benchmark::kMicrosecond);

// The 1,000 sample files, written once into a scratch folder.
struct SampleFiles {
  std::filesystem::path folder;
  std::vector<std::string> paths;
  SampleFiles() {
    // Names built in steps: GCC 12 misreads a + b of short strings.
    std::string name = "kde_bench_";
    name += std::to_string(::getpid());
    folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    std::mt19937_64 rng(1000);
    for (int i = 0; i < 1000; ++i) {
      std::string text;
      char line[48];
      for (float v : ages(rng, 300)) {
        std::snprintf(line, sizeof line, "%.6g %.3g\n", v, 0.02 * v);
        text += line;
      }
      std::string sample = "s";
      sample += std::to_string(i);
      paths.push_back((folder / sample).string());
      writing::write_file_atomically(paths.back(), text);
    }
  }
  ~SampleFiles() { std::filesystem::remove_all(folder); }
};

void BM_KdeOf1000SamplesOf300Grains(benchmark::State& state) {
  static const SampleFiles files;
  for (auto _ : state) {
    // As pdstats kde s0 ... --range 0:4000 reads and makes them.
    samples::KdeRequest request;
    request.grid = {samples::KdeGrid::Kind::Points, 0, 4000, 0,
                    samples::kDefaultKdePoints};
    for (const std::string& path : files.paths) {
      request.samples.push_back(
          {path, path,
           statistics::read_sample_or_fail(
               path, samples::SampleKinds::PairsOrValues)});
    }
    benchmark::DoNotOptimize(samples::kde(request));
  }
}
BENCHMARK(BM_KdeOf1000SamplesOf300Grains)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
