// pdstats unmix at the sizes it is made for: the exact ks fit of 100 sinks
// of 300 grains from 10 sources of 300 grains, on every core, and of one
// sink; 10,000 Monte Carlo trials of one sink; and the density metrics of
// one sink on profiles of 16,384 rows. The
// sources are detrital-like populations; each sink is 300 grains drawn from
// a random mixture of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "statistics/endmembers.h"
#include "statistics/unmix.h"

namespace {

// Source k has its main centre at 200 + 250 * k, so with ten sources the highest is 2450. More
// sources would push it towards the 3000 that profile_of's grid is given.
constexpr int kSources = 10;
constexpr int kGrains = 300;

// Source k's grains: two populations of its own.
std::vector<float> source_grains(int k, std::mt19937& rng) {
  std::normal_distribution<double> normal(0, 1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<float> v;
  for (int i = 0; i < kGrains; ++i) {
    // Six grains in ten come from the first centre and the rest from the second: 200 and 300 for
    // source 0, which overlap at a spread of 40, but 2450 and 1830 for source 9.
    double centre = unit(rng) < 0.6 ? 200 + 250 * k : 300 + 170 * k;
    v.push_back(static_cast<float>(centre + 40 * normal(rng)));
  }
  return v;
}

samples::NamedSample sample_of(const std::string& name, std::vector<float> v) {
  samples::NamedSample s;
  s.name = s.label = name;
  // Sized before v is moved from below, as its size can't be relied on afterwards.
  s.pairs.error.assign(v.size(), 20.0f);
  s.pairs.line.assign(v.size(), 1);
  s.pairs.value = std::move(v);
  return s;
}

samples::NamedProfile profile_of(const std::string& name,
                                 const std::vector<float>& v) {
  // The same error of 20 that sample_of gives, so a unit's profile and its sample describe the
  // same grains.
  std::vector<float> e(v.size(), 20.0f);
  engine::Grid grid = engine::walk_grid(0, 3000);
  auto rows = engine::compute_profile(grid, [&](engine::ProfileSums& sums) {
    sums.add_pairs(v.data(), e.data(), v.size());
  });
  return samples::profile_as_written(rows, name, name + ".prob");
}

// The seed is fixed and the sources are drawn before any sink, so runs with 1 and with 100 sinks
// share their sources and their first sink. Building profiles draws nothing from rng, so the
// grains are also the same with and without them.
statistics::UnmixRequest request(int sinks, bool profiles) {
  std::mt19937 rng(7);
  statistics::UnmixRequest r;
  std::vector<std::vector<float>> grains;
  // Without profiles each unit gets a copy of this two-row one, and only the samples tell the
  // units apart.
  samples::NamedProfile flat = samples::named_profile_of_text(
      "0 0.5 50\n1 0.5 100\n", "flat", "flat.prob");
  for (int k = 0; k < kSources; ++k) {
    std::string name = "source" + std::to_string(k);
    grains.push_back(source_grains(k, rng));
    samples::NamedProfile p = profiles ? profile_of(name, grains.back()) : flat;
    // Set again because a copy of flat still carries flat's name and label.
    p.name = name;
    p.label = name + ".prob";
    r.sources.push_back(std::move(p));
    r.source_samples.push_back(sample_of(name, grains.back()));
  }
  std::gamma_distribution<double> gamma(1, 1);
  for (int s = 0; s < sinks; ++s) {
    std::vector<double> w(kSources);
    for (double& x : w) x = gamma(rng);
    // The weights need not sum to 1: discrete_distribution divides by their sum. Gamma(1, 1) draws
    // scaled that way are uniform over all mixtures (a flat Dirichlet).
    std::discrete_distribution<int> pick(w.begin(), w.end());
    std::uniform_int_distribution<int> grain(0, kGrains - 1);
    std::vector<float> v;
    // Drawn with replacement, so a sink can hold a grain twice, and each of its values also occurs
    // in a source.
    for (int i = 0; i < kGrains; ++i)
      v.push_back(grains[static_cast<std::size_t>(pick(rng))]
                        [static_cast<std::size_t>(grain(rng))]);
    std::string name = "sink" + std::to_string(s);
    samples::NamedProfile p = profiles ? profile_of(name, v) : flat;
    p.name = name;
    p.label = name + ".prob";
    r.sinks.push_back(std::move(p));
    r.sink_samples.push_back(sample_of(name, v));
  }
  return r;
}

void run(benchmark::State& state, int sinks, bool profiles,
         statistics::UnmixMetric metric) {
  // Built before the loop, so that only unmix is timed.
  statistics::UnmixRequest r = request(sinks, profiles);
  r.options.metric = metric;
  for (auto _ : state) benchmark::DoNotOptimize(statistics::unmix(r));
}

void BM_ExactKs100Sinks(benchmark::State& state) {
  run(state, 100, false, statistics::UnmixMetric::Ks);
}
void BM_ExactKsOneSink(benchmark::State& state) {
  run(state, 1, false, statistics::UnmixMetric::Ks);
}
void BM_ExactKuiperOneSink(benchmark::State& state) {
  run(state, 1, false, statistics::UnmixMetric::Kuiper);
}
void BM_ExactCvmOneSink(benchmark::State& state) {
  run(state, 1, false, statistics::UnmixMetric::Cvm);
}
void BM_MonteCarloOneSink(benchmark::State& state) {
  statistics::UnmixRequest r = request(1, false);
  // The metric and the number of trials stay at the options' defaults; changing those changes what
  // is timed here.
  r.options.method = statistics::UnmixMethod::MonteCarlo;
  for (auto _ : state) benchmark::DoNotOptimize(statistics::unmix(r));
}
void BM_BootstrapOneSink(benchmark::State& state) {
  statistics::UnmixRequest r = request(1, false);
  r.options.bootstrap = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(statistics::unmix(r));
}
void BM_ExactDensity(benchmark::State& state) {
  // The benchmark's argument is the enumerator's number, so reordering UnmixMetric would silently
  // change which metrics run.
  run(state, 1, true, static_cast<statistics::UnmixMetric>(state.range(0)));
}

// endmembers --ranks 1:10 of 50 sinks on 4,501 rows: mixtures of 6 smooth
// end members, each sink's masses summing to 1.
void BM_EndmembersRanks1To10(benchmark::State& state) {
  constexpr int kRows = 4501, kSinks = 50, kMembers = 6;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  Eigen::MatrixXd a(kRows, kMembers), y(kMembers, kSinks);
  for (int j = 0; j < kMembers; ++j) {
    double centre = 400 + 700 * j, spread = 80 + 30 * j;
    for (int i = 0; i < kRows; ++i) {
      double z = (i - centre) / spread;
      a(i, j) = std::exp(-0.5 * z * z);
    }
    // With each column of a and of y summing to 1, each column of x does too: member shares times
    // 1, added up.
    a.col(j) /= a.col(j).sum();
  }
  for (int i = 0; i < y.size(); ++i) y(i) = unit(rng);
  for (int s = 0; s < kSinks; ++s) y.col(s) /= y.col(s).sum();
  // A named matrix type, not auto, so Eigen computes the product here and not inside the timed
  // loop.
  const Eigen::MatrixXd x = a * y;
  for (auto _ : state) {
    // One iteration covers all ten ranks. x has rank 6 at most, so ranks 7 to 10 ask for more
    // members than went into it.
    for (std::size_t k = 1; k <= 10; ++k)
      benchmark::DoNotOptimize(statistics::factorise(x, k, 1, 1));
  }
}

}  // namespace

BENCHMARK(BM_EndmembersRanks1To10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Wall time, since the CPU time reported by default is the main thread's and would miss work done
// on other threads.
BENCHMARK(BM_ExactKs100Sinks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExactKsOneSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactKuiperOneSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCvmOneSink)->Unit(benchmark::kMillisecond);
// 10,000 flat Dirichlet trials of ks, the best 1 % kept.
BENCHMARK(BM_MonteCarloOneSink)->Unit(benchmark::kMillisecond);
// 1,000 replicates of ks, sources and sink redrawn, on every core.
BENCHMARK(BM_BootstrapOneSink)->Unit(benchmark::kMillisecond)->UseRealTime();
// likeness, similarity, r2, l2
BENCHMARK(BM_ExactDensity)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
