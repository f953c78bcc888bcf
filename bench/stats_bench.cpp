// pdstats at the scale it is made for, on every core the process may run
// on: 1,000 profiles of 16,384 rows (499,500 pairs) read and compared
// (with and without the tests of their samples), the KS and Kuiper tests of
// 1,000 samples of 300 values pair by pair, the maps of 1,000 samples; the
// tests of two samples of 500,000 values, of 10,000 (the largest exact KS
// p-value) and at the exact Kuiper p-value's costliest; and what one exact KS
// p-value of two samples of 300 costs (lattice counting), for the pairs of
// 1,000 samples.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "statistics/compare.h"
#include "statistics/distributions.h"
#include "statistics/metric.h"
#include "statistics/pair_metrics.h"
#include "statistics/parallel.h"
#include "statistics/profile_metrics.h"
#include "statistics/profile_set.h"
#include "statistics/scaling.h"
#include "statistics/two_sample.h"
#include "synthetic_profiles.h"
#include "writing/atomic_file.h"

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
    statistics::parallel_for(paths.size(), [&](std::size_t i) {
      writing::write_file_atomically(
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
  // The files written before the clock starts: the first benchmark to run
  // would otherwise time their writing too.
  const Files& written = files();
  for (auto _ : state) {
    statistics::ProfileSet set = statistics::load_profile_set(written.paths);
    statistics::ProfileSamples none;
    none.files.resize(set.size());
    none.pairs.resize(set.size());
    benchmark::DoNotOptimize(statistics::compare(set, none, std::nullopt));
  }
}
BENCHMARK(BM_CompareFromFiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_LoadProfiles(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(statistics::load_profile_set(files().paths));
}
BENCHMARK(BM_LoadProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_MetricsOfLoadedProfiles(benchmark::State& state) {
  statistics::ProfileSet set = statistics::load_profile_set(files().paths);
  for (auto _ : state)
    benchmark::DoNotOptimize(statistics::profile_metrics(set));
}
BENCHMARK(BM_MetricsOfLoadedProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// 1,000 samples of 300 values, each a mix of a few age populations.
statistics::ProfileSamples grain_samples() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> centre(200, 3800), spread(10, 80);
  statistics::ProfileSamples samples;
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

// The KS p-value of every pair: the merges, then each distinct exact
// p-value once.
void BM_KsOfEveryPair(benchmark::State& state) {
  statistics::ProfileSamples samples = grain_samples();
  statistics::ProfileSet set;  // only its size and names are used
  set.profiles.resize(kProfiles);
  set.paths = samples.files;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        statistics::metric_matrix(set, samples, statistics::Metric::KsP));
  }
}
BENCHMARK(BM_KsOfEveryPair)->Unit(benchmark::kMillisecond)->UseRealTime();

// compare's pairs of 1,000 profiles read, with both tests of their 1,000
// samples, handed on block by block as pdstats writes them (no table of
// every pair held).
void BM_ComparePairsWithTests(benchmark::State& state) {
  statistics::ProfileSet set = statistics::load_profile_set(files().paths);
  statistics::keep_only_densities(set);
  const statistics::ProfileSamples samples = grain_samples();
  for (auto _ : state) {
    std::size_t pairs = 0;
    statistics::compare_pairs(
        set, samples, [&](const std::vector<statistics::ComparePair>& block) {
          pairs += block.size();
        });
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(BM_ComparePairsWithTests)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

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
  for (auto _ : state)
    benchmark::DoNotOptimize(statistics::classical_scaling(d));
}
BENCHMARK(BM_ClassicalMap)
    ->Arg(kProfiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// SMACOF's full 1,000 steps: these dissimilarities never settle sooner.
void BM_NonmetricMap(benchmark::State& state) {
  Eigen::MatrixXd d = scattered_dissimilarities(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(statistics::nonmetric_scaling(d));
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
  // Sorting counts: each sample is sorted once per comparison here. Both
  // p-values are asymptotic at this size.
  for (auto _ : state) {
    benchmark::DoNotOptimize(statistics::two_sample_tests(
        statistics::sorted_values(a), statistics::sorted_values(b)));
  }
}
BENCHMARK(BM_TwoSampleTests)->Unit(benchmark::kMillisecond);

// A sample of size values from a normal distribution shifted by shift
// standard deviations.
std::vector<float> normal_sample(std::size_t size, float shift, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> values(1000 + 200 * shift, 200);
  std::vector<float> v(size);
  for (float& x : v) x = values(rng);
  return v;
}

// 10,000 values each, the largest exact KS p-value (Kuiper's asymptotic),
// sorting included as above: similar samples (D about 0.007), shifted by a
// tenth of a standard deviation (D about 0.04, p about 3e-8), and disjoint
// (D = 1, p = 2 / C(20000, 10000) underflowing to 0), the costliest: the
// sweep keeps every cell whose probability has not underflowed.
void BM_TwoSampleTestsExactKs(benchmark::State& state) {
  const float shift = state.range(0) == 2 ? 100 : 0.1f * state.range(0);
  std::vector<float> a = normal_sample(10000, 0, 7),
                     b = normal_sample(10000, shift, 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(statistics::two_sample_tests(
        statistics::sorted_values(a), statistics::sorted_values(b)));
  }
}
BENCHMARK(BM_TwoSampleTestsExactKs)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// The exact Kuiper p-value at its costliest: n_a n_b near 10,000 with no
// common divisor and V = 1 (disjoint samples), balanced (99 x 101) and
// lopsided (2 x 4999: three cells to an antidiagonal, the most of them).
void BM_ExactKuiperWorstCase(benchmark::State& state) {
  std::vector<float> a, b;
  for (int64_t i = 0; i < state.range(0); ++i)
    a.push_back(static_cast<float>(i));
  for (int64_t j = 0; j < state.range(1); ++j)
    b.push_back(static_cast<float>(state.range(0) + j));
  for (auto _ : state)
    benchmark::DoNotOptimize(statistics::two_sample_tests(a, b));
}
BENCHMARK(BM_ExactKuiperWorstCase)
    ->Unit(benchmark::kMillisecond)
    ->Args({99, 101})
    ->Args({2, 4999});
// One exact p-value by counting the lattice paths of two samples of 300
// (90,601 cells), at D = 0.1: what each distinct (n_a, n_b, D) costs once;
// the pairs of 1,000 such samples hold a few hundred of them.
void BM_ExactKsOf300By300(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        statistics::kolmogorov_exact_upper_tail(kGrains, kGrains, 9000));
  }
}
BENCHMARK(BM_ExactKsOf300By300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
