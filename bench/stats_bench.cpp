// pdstats at the scale it is made for: 200 profiles of 16,384 rows compared
// pair by pair (19,900 pairs), from files and from profiles in memory, and
// the KS and Kuiper tests of two samples of 500,000 pairs. One core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "profiles/atomic_file.h"
#include "stats/command_line.h"
#include "stats/profile_metrics.h"
#include "stats/profile_set.h"
#include "stats/scaling.h"
#include "stats/two_sample.h"
#include "stats/verbs.h"
#include "synthetic_profiles.h"

namespace {

constexpr int kProfiles = 200;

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
      profiles::write_file_atomically(
          paths.back(),
          bench::synthetic_profile_text(static_cast<unsigned>(i), 20));
    }
  }
  ~Files() { std::filesystem::remove_all(folder); }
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
BENCHMARK(BM_CompareFromFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadProfiles(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(stats::load_profile_set(files().paths));
}
BENCHMARK(BM_LoadProfiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MetricsOfLoadedProfiles(benchmark::State& state) {
  stats::ProfileSet set = stats::load_profile_set(files().paths);
  for (auto _ : state) benchmark::DoNotOptimize(stats::profile_metrics(set));
}
BENCHMARK(BM_MetricsOfLoadedProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
BENCHMARK(BM_ClassicalMap)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_NonmetricMap(benchmark::State& state) {
  Eigen::MatrixXd d = scattered_dissimilarities(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(stats::nonmetric_scaling(d));
}
BENCHMARK(BM_NonmetricMap)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
