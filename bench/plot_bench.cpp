// pdplot on the largest input it is made for: 20 profiles of 16,384 rows,
// parsed from text and drawn into one SVG; and three stacked profiles with
// the rugs, histograms and peaks of samples of 500,000 values each, and the
// check that such a sample made its profile.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "plotting/svg_plot.h"
#include "profiles/peaks.h"
#include "profiles/profile_file.h"
#include "samples/profile_text.h"
#include "samples/sample_fit.h"
#include "synthetic_profiles.h"

namespace {

constexpr int kRows = bench::kProfileRows;
constexpr int kFiles = 20;

const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> all;
    for (int i = 0; i < kFiles; ++i)
      all.push_back(
          bench::synthetic_profile_text(static_cast<unsigned>(i), 30));
    return all;
  }();
  return t;
}

void BM_ParseTwentyProfiles(benchmark::State& state) {
  const auto& all = texts();  // made before the clock starts
  for (auto _ : state) {
    for (const auto& t : all)
      benchmark::DoNotOptimize(profiles::parse_profile(t, "s.prob"));
  }
  state.SetItemsProcessed(state.iterations() * kFiles * kRows);
}
BENCHMARK(BM_ParseTwentyProfiles)->Unit(benchmark::kMillisecond);

void BM_RenderTwentyProfiles(benchmark::State& state) {
  std::vector<plotting::Series> profiles;
  for (const auto& t : texts())
    profiles.push_back(
        plotting::series_of(profiles::parse_profile(t, "s.prob")));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = plotting::render_svg(profiles, {});
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTwentyProfiles)->Unit(benchmark::kMillisecond);

constexpr int kLargeSample = 500000;

// A sample spread over 0..4000 with errors of 1 to 3 percent.
samples::SamplePairs large_sample(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(0, 4000), share(0.01f, 0.03f);
  samples::SamplePairs m;
  for (int i = 0; i < kLargeSample; ++i) {
    m.value.push_back(value(rng));
    m.error.push_back(m.value.back() * share(rng) + 0.5f);
  }
  return m;
}

void BM_StackedWithRugsHistogramsAndPeaks(benchmark::State& state) {
  std::vector<plotting::Series> three;
  for (unsigned i = 0; i < 3; ++i) {
    plotting::Series one =
        plotting::series_of(profiles::parse_profile(texts()[i], "s.prob"));
    std::vector<float> values = large_sample(i).value;
    one.values.emplace(values.begin(), values.end());
    for (const auto& p : profiles::find_peaks(one.profile, {}))
      one.peaks.push_back({p.x, p.density});
    three.push_back(std::move(one));
  }
  plotting::PlotSettings s;
  s.stack = true;
  s.rug = true;
  s.histogram_width = 20;
  s.height = 490;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = plotting::render_svg(three, s);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StackedWithRugsHistogramsAndPeaks)->Unit(benchmark::kMillisecond);

// The text pdprofile writes for the pairs over 0..4500 (16,386 rows).
std::string profile_text(const samples::SamplePairs& m) {
  engine::Grid grid = engine::walk_grid(0, 4500);
  return samples::profile_text(
      engine::compute_profile(grid, m.value.data(), m.error.data(),
                              m.value.size()),
      '\n');
}

// The whole check of a sample that made its profile: the range found from
// the x column, the profile made again and every row's text set against
// the file's; for 500,000 pairs (range(0)) and for 300.
void BM_CheckASample(benchmark::State& state) {
  samples::SamplePairs m = large_sample(7);
  m.value.resize(static_cast<std::size_t>(state.range(0)));
  m.error.resize(m.value.size());
  std::string text = profile_text(m);
  profiles::Profile p = profiles::parse_profile(text, "s.prob");
  for (auto _ : state) samples::check_sample_of_profile(m, "s", p, text);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckASample)
    ->Arg(kLargeSample)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
