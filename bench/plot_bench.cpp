// pdplot on the largest input it is made for: 20 profiles of 16,384 rows,
// parsed from text and drawn into one SVG.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "profile_file.h"
#include "svg_plot.h"

namespace {

constexpr int kRows = 16384;
constexpr int kFiles = 20;

// Rows in the written layout, from a sum of 30 random normal curves over
// 0..4000.
std::string profile_text(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(200, 3800), error(10, 80);
  std::vector<std::pair<double, double>> sample(30);
  for (auto& s : sample) s = {value(rng), error(rng)};
  std::string text;
  double step = 4000.0 / kRows, total = 0;
  for (int i = 0; i < kRows; ++i) {
    double x = i * step, d = 0;
    for (auto [mu, sigma] : sample) {
      d += std::exp(-0.5 * (x - mu) * (x - mu) / (sigma * sigma)) /
           (sigma * 2.5066283);
    }
    d /= static_cast<double>(sample.size());
    total = std::min(100.0, total + d * step * 100);
    char row[96];
    std::snprintf(row, sizeof row, "   %.6f  %.6E  %.6E\n", x, d, total);
    text += row;
  }
  return text;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> all;
    for (int i = 0; i < kFiles; ++i)
      all.push_back(profile_text(static_cast<unsigned>(i)));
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
  std::vector<plot::Series> profiles;
  for (const auto& t : texts())
    profiles.push_back(plot::series_of(profiles::parse_profile(t, "s.prob")));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = plot::render_svg(profiles, {});
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTwentyProfiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
