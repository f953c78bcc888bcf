// The sample reader on several threads: 8 sample files of 500,000 pairs
// each, read one after another on one thread, then each on a thread of its
// own. Each file is read through a unit of the reader's own, so the threads
// share no lock while they read; the second should take about an eighth of
// the first's time where 8 cores are free.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "samples/sample_file.h"

namespace {

constexpr int kFiles = 8;
constexpr int kPairs = 500000;

// The samples, written once into a scratch folder for the whole run: ages
// from 50 to 3,500 with errors of 1 to 3 %, as a lab writes them.
struct Files {
  std::filesystem::path folder;
  std::vector<std::string> paths;
  Files() {
    folder = std::filesystem::temp_directory_path() /
             ("reader_threads_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 rng(30);
    std::uniform_real_distribution<double> age(50, 3500), share(0.01, 0.03);
    for (int f = 0; f < kFiles; ++f) {
      std::string path = (folder / ("sample" + std::to_string(f))).string();
      std::FILE* out = std::fopen(path.c_str(), "w");
      for (int i = 0; i < kPairs; ++i) {
        double a = age(rng);
        std::fprintf(out, "%.1f %.2f\n", a, a * share(rng));
      }
      std::fclose(out);
      paths.push_back(path);
    }
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& files() {
  static const Files made;
  return made;
}

void BM_ReadOneAfterAnother(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) {
    for (const std::string& path : f.paths) {
      benchmark::DoNotOptimize(samples::read_sample_file(path).value.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles * kPairs);
}
BENCHMARK(BM_ReadOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadOnEightThreads(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (const std::string& path : f.paths) {
      threads.emplace_back([&path] {
        benchmark::DoNotOptimize(samples::read_sample_file(path).value.data());
      });
    }
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * kFiles * kPairs);
}
BENCHMARK(BM_ReadOnEightThreads)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
