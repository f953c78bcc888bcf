// The profile computation of a large sample on each path: the plain
// single-threaded loop (timed on every 32nd row and scaled to the full
// grid), every pair at every row on the chosen kernel, and the path the
// tool takes, which leaves out the exact zeros. Two samples of 500,000
// pairs on 16,384 points: values 0 to 500 with errors 0.5 to 5.5, and a
// spread one, values 0 to 4,000 with errors of 1 to 3 percent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel_plan.h"
#include "kernels_scalar.h"
#include "pair_columns.h"
#include "row_sums.h"

namespace {

struct Profile {
  engine::PairColumns pairs;
  std::vector<float> x;
};

enum Sample { Narrow, Spread };

Profile make_profile(Sample sample) {
  Profile s;
  std::mt19937 rng(1);
  float top = sample == Narrow ? 500.0f : 4000.0f;
  std::uniform_real_distribution<float> value(0.0f, top);
  std::uniform_real_distribution<float> error(0.5f, 5.5f);
  std::uniform_real_distribution<float> percent(0.01f, 0.03f);
  for (int j = 0; j < 500000; ++j) {
    float v = value(rng);
    // No error below 0.0001, as the whole-run script's sample has none.
    s.pairs.add(
        v, sample == Narrow ? error(rng) : std::max(v * percent(rng), 0.0001f));
  }
  // 16,384 points by repeated addition.
  float dx = top / 16384.0f;
  for (float x = 0.0f; x < top; x = x + dx) s.x.push_back(x);
  return s;
}

const Profile& profile(Sample sample) {
  static const Profile narrow = make_profile(Narrow);
  static const Profile spread = make_profile(Spread);
  return sample == Narrow ? narrow : spread;
}

void set_full_profile_seconds(benchmark::State& state,
                              double runs_per_profile) {
  state.counters["full_profile_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / runs_per_profile,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr size_t kRowStride = 32;

// The plain loop's full-profile time of each sample in this run, once it
// has run: the other paths give their speed as a multiple of it.
double plain_loop_seconds[2] = {0.0, 0.0};

void BM_PlainLoop(benchmark::State& state) {
  const Profile& p = profile(static_cast<Sample>(state.range(0)));
  std::vector<float> rows;
  for (size_t i = 0; i < p.x.size(); i += kRowStride) rows.push_back(p.x[i]);
  std::vector<float> sums(rows.size());
  engine::PairView pairs = p.pairs.view();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    engine::row_sums_scalar(rows.data(), sums.data(), rows.size(), pairs);
    benchmark::DoNotOptimize(sums.data());
  }
  double evaluations = static_cast<double>(rows.size() * pairs.n);
  state.counters["ns_per_eval"] = benchmark::Counter(
      evaluations * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  set_full_profile_seconds(state, kRowStride);
  state.SetLabel("every 32nd row, scaled to all rows");
  auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  plain_loop_seconds[state.range(0)] =
      seconds.count() * kRowStride / static_cast<double>(state.iterations());
}

using ProfilePath = void (*)(const std::vector<float>&, std::vector<float>&,
                             const engine::PairView&, const engine::KernelPlan&,
                             unsigned);

// The least time of one profile on path with plan.
double run_profile(benchmark::State& state, ProfilePath path,
                   const engine::KernelPlan& plan) {
  const Profile& p = profile(static_cast<Sample>(state.range(0)));
  std::vector<float> sums;
  // The machine is shared: other load only ever adds to a time, so the
  // least one is set against the plain loop.
  double least = INFINITY;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sums.clear();
    path(p.x, sums, p.pairs.view(), plan, 0);
    benchmark::DoNotOptimize(sums.data());
    least = std::min(least, std::chrono::duration<double>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  }
  set_full_profile_seconds(state, 1);
  state.SetLabel(plan.name);
  double plain = plain_loop_seconds[state.range(0)];
  if (plain > 0.0) state.counters["times_plain_loop"] = plain / least;
  return least;
}

// The tool's path of each sample in this run, for the set-up's share.
double chosen_path_seconds[2] = {0.0, 0.0};

template <ProfilePath path>
void BM_Profile(benchmark::State& state) {
  double least = run_profile(state, path, engine::kernel_plan());
  if (path == engine::compute_row_sums)
    chosen_path_seconds[state.range(0)] = least;
}

// The tool's path with kernels that do nothing: what finding the windows,
// ordering the blocks and listing each block's pairs cost on their own.
void no_terms(const float*, float*, size_t, const engine::PairView&) {}

void BM_BlockSetUp(benchmark::State& state) {
  engine::KernelPlan plan = engine::kernel_plan();
  plan.any_pair = no_terms;
  plan.windowed = no_terms;
  double least = run_profile(state, engine::compute_row_sums, plan);
  // No profile is made: only the share is said.
  state.counters.erase("times_plain_loop");
  double chosen = chosen_path_seconds[state.range(0)];
  if (chosen > 0.0)
    state.counters["percent_of_chosen_path"] = 100.0 * least / chosen;
}

// Argument 0: values 0 to 500; argument 1: the spread sample.
BENCHMARK(BM_PlainLoop)
    ->Arg(Narrow)
    ->Arg(Spread)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
// Every pair at every row, on the chosen kernel; then the tool's own path.
BENCHMARK(BM_Profile<engine::compute_row_sums_full>)
    ->Name("BM_EveryPairEveryRow")
    ->Arg(Narrow)
    ->Arg(Spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Profile<engine::compute_row_sums>)
    ->Name("BM_ChosenPath")
    ->Arg(Narrow)
    ->Arg(Spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlockSetUp)
    ->Arg(Narrow)
    ->Arg(Spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The tool's path on each vector plan this machine runs but the chosen one:
// what a processor without the wider kernels would take, on the same cores.
int register_other_plans() {
  const std::vector<engine::KernelPlan>& plans =
      engine::plans_this_machine_runs();
  for (size_t k = 1; k + 1 < plans.size(); ++k) {
    const engine::KernelPlan& plan = plans[k];
    std::string name = std::string("BM_OtherPlan/") + plan.name;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&plan](benchmark::State& state) {
                                   run_profile(state, engine::compute_row_sums,
                                               plan);
                                 })
        ->Arg(Narrow)
        ->Arg(Spread)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  register_other_plans();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
