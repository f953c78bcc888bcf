// Cost of one kernel term on each kernel this machine runs, one core: items
// per second are terms. "near" pairs sit inside their windows at every row,
// as the skipping path sums them; "band" pairs put every row at q from 80 to
// the bound, where e, r or the term is subnormal; "mixed" is a full
// 16,384-point profile over 0 to 500 of 4,096 pairs, near and far ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel_plan.h"
#include "pair_columns.h"

namespace {

struct Sample {
  engine::PairColumns pairs;
  std::vector<float> x;
};

enum Kind { Mixed, Near, Band };

// Values 0 to 500 with errors 0.5 to 5.5.
Sample make_sample(Kind kind) {
  Sample s;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(0.0f, 500.0f);
  std::uniform_real_distribution<float> error(0.5f, 5.5f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  size_t pairs = kind == Mixed ? 4096 : 8192;
  size_t rows = kind == Mixed ? 16384 : 256;
  for (size_t i = 0; i < rows; ++i) {
    float top = kind == Mixed ? 500.0f : 8.0f;
    s.x.push_back(250.0f +
                  top * static_cast<float>(i) / static_cast<float>(rows) -
                  (kind == Mixed ? 250.0f : 0.0f));
  }
  for (size_t j = 0; j < pairs; ++j) {
    float v = value(rng);
    float e = error(rng);
    if (kind == Near) v = 250.0f + 10.0f * (unit(rng) - 0.5f) * e;
    // q = d^2 / (2 e^2) from 80 to 100 at the rows near 250.
    if (kind == Band)
      v = 250.0f + e * std::sqrt(2.0f * (80.0f + 20.0f * unit(rng)));
    s.pairs.add(v, e);
  }
  return s;
}

void run(benchmark::State& state, const engine::KernelPlan& plan, bool windowed,
         Kind kind) {
  Sample s = make_sample(kind);
  // NaN sums stay NaN and let no term be left out as negligible: the
  // figure is the cost of a term computed.
  std::vector<float> sums(s.x.size(), NAN);
  engine::PairView pairs = s.pairs.view();
  engine::RowSumsFn fn = windowed ? plan.windowed : plan.any_pair;
  for (auto _ : state) {
    fn(s.x.data(), sums.data(), s.x.size(), pairs);
    benchmark::DoNotOptimize(sums.data());
  }
  state.counters["ns_per_term"] = benchmark::Counter(
      static_cast<double>(s.x.size() * pairs.n) *
          static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const char* kind_name(Kind kind) {
  return kind == Mixed ? "mixed" : kind == Near ? "near" : "band";
}

int register_all() {
  for (const engine::KernelPlan& plan : engine::plans_this_machine_runs()) {
    for (bool windowed : {false, true}) {
      if (windowed && plan.kind == engine::KernelKind::Scalar) continue;
      for (Kind kind : {Mixed, Near, Band}) {
        if (kind == Mixed && windowed) continue;
        std::string name = std::string(plan.name) +
                           (windowed ? "/windowed/" : "/any pair/") +
                           kind_name(kind);
        benchmark::RegisterBenchmark(name.c_str(), [&plan, windowed, kind](
                                                       benchmark::State& st) {
          run(st, plan, windowed, kind);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
