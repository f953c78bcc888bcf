// pdstats at the scale it is made for, on every core the process may run
// on: 1,000 profiles of 16,384 rows (499,500 pairs) read and compared, the
// KS and Kuiper tests of 1,000 samples of 300 values pair by pair, the maps
// of 1,000 samples; the tests of two samples of 500,000 values; and what
// one exact KS p-value of two samples of 300 costs (lattice counting), for
// the pairs of 1,000 samples.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "profiles/atomic_file.h"
#include "stats/command_line.h"
#include "stats/distributions.h"
#include "stats/pair_metrics.h"
#include "stats/parallel.h"
#include "stats/profile_metrics.h"
#include "stats/profile_set.h"
#include "stats/scaling.h"
#include "stats/two_sample.h"
#include "stats/verbs.h"
#include "synthetic_profiles.h"

namespace {

constexpr int kProfiles = 1000;
constexpr int kGrains = 300;

// The profiles written once into a scratch folder for the whole run.
struct Files {
  std::filesystem::path folder;
  std::vector<std::string> paths;
  Files() {
    folder = std::filesystem::temp_directory_path() /
             ("stats_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kProfiles; ++i) {
      std::string name = "s";
      name += std::to_string(i);
      name += ".prob";
      paths.push_back((folder / name).string());
    }
    stats::parallel_for(paths.size(), [&](std::size_t i) {
      profiles::write_file_atomically(
          paths[i],
          bench::synthetic_profile_text(static_cast<unsigned>(i), 20));
    });
  }
  ~Files() { std::filesystem::remove_all(folder); }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
};

const Files& files() {
  static Files f;
  return f;
}

void BM_CompareFromFiles(benchmark::State& state) {
  stats::CommandLine cl;
  cl.verb = stats::Verb::Compare;
  cl.files = files().paths;
  cl.no_samples = true;
  for (auto _ : state) benchmark::DoNotOptimize(stats::run_compare(cl));
}
BENCHMARK(BM_CompareFromFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_LoadProfiles(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(stats::load_profile_set(files().paths));
}
BENCHMARK(BM_LoadProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_MetricsOfLoadedProfiles(benchmark::State& state) {
  stats::ProfileSet set = stats::load_profile_set(files().paths);
  for (auto _ : state) benchmark::DoNotOptimize(stats::profile_metrics(set));
}
BENCHMARK(BM_MetricsOfLoadedProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// 1,000 samples of 300 values, each a mix of a few age populations.
stats::ProfileSamples grain_samples() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> centre(200, 3800), spread(10, 80);
  stats::ProfileSamples samples;
  for (int s = 0; s < kProfiles; ++s) {
    float c[4], w[4];
    for (int k = 0; k < 4; ++k) c[k] = centre(rng), w[k] = spread(rng);
    samples::SamplePairs pairs;
    for (int g = 0; g < kGrains; ++g) {
      int k = static_cast<int>(rng() % 4);
      pairs.value.push_back(std::normal_distribution<float>(c[k], w[k])(rng));
      pairs.error.push_back(0.02f * pairs.value.back());
    }
    samples.files.push_back("grains" + std::to_string(s));
    samples.pairs.emplace_back(std::move(pairs));
  }
  return samples;
}

void BM_KsOfEveryPair(benchmark::State& state) {
  stats::ProfileSamples samples = grain_samples();
  stats::ProfileSet set;  // only its size and names are used
  set.profiles.resize(kProfiles);
  set.paths = samples.files;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        stats::metric_matrix(set, samples, stats::Metric::KsP));
  }
}
BENCHMARK(BM_KsOfEveryPair)->Unit(benchmark::kMillisecond)->UseRealTime();

// Dissimilarities of 1,000 samples that no plane map fits well: random
// points in ten dimensions.
Eigen::MatrixXd scattered_dissimilarities(Eigen::Index n) {
  std::mt19937 bits(11);
  std::uniform_real_distribution<double> unit(0, 1);
  Eigen::MatrixXd p(n, 10);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index k = 0; k < p.cols(); ++k) p(i, k) = unit(bits);
  Eigen::MatrixXd d(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) d(i, j) = (p.row(i) - p.row(j)).norm();
  return d;
}

void BM_ClassicalMap(benchmark::State& state) {
  Eigen::MatrixXd d = scattered_dissimilarities(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(stats::classical_scaling(d));
}
BENCHMARK(BM_ClassicalMap)
    ->Arg(kProfiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// SMACOF's full 1,000 steps: these dissimilarities never settle sooner.
void BM_NonmetricMap(benchmark::State& state) {
  Eigen::MatrixXd d = scattered_dissimilarities(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(stats::nonmetric_scaling(d));
}
BENCHMARK(BM_NonmetricMap)
    ->Arg(kProfiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TwoSampleTests(benchmark::State& state) {
  std::mt19937 rng(5);
  std::normal_distribution<float> a_values(1000, 200), b_values(1010, 210);
  std::vector<float> a(500000), b(500000);
  for (float& v : a) v = a_values(rng);
  for (float& v : b) v = b_values(rng);
  // Sorting counts: each sample is sorted once per comparison here.
  for (auto _ : state) {
    benchmark::DoNotOptimize(stats::two_sample_tests(stats::sorted_values(a),
                                                     stats::sorted_values(b)));
  }
}
BENCHMARK(BM_TwoSampleTests)->Unit(benchmark::kMillisecond);

// One exact p-value by counting the lattice paths of two samples of 300
// (90,601 cells), at D = 0.1: times 499,500 pairs over the cores is what
// exact p-values for every pair of 1,000 such samples would cost.
void BM_ExactKsOf300By300(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        stats::kolmogorov_exact_upper_tail(kGrains, kGrains, 9000));
  }
}
BENCHMARK(BM_ExactKsOf300By300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
