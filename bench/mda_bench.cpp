// pdstats mda at the sizes it is made for: every method on one sample of
// 10,000 grains, and on 1,000 samples of 300 grains, in memory and from
// their files; each method alone on either size; MLA on 1,000 small
// samples of one population. The others are detrital-like: a few percent of
// young grains near 95, the rest in older populations up to 2,900, errors 0.5
// to 2 % of the age. One core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "statistics/mda.h"
#include "statistics/mda_request.h"
#include "statistics/sample_source.h"
#include "writing/atomic_file.h"

namespace {

std::string sample_text(unsigned seed, int grains) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  std::string text;
  char line[64];
  for (int i = 0; i < grains; ++i) {
    double u = unit(rng), t = 0;
    if (u < 0.03) {
      t = 95 + 1.5 * normal(rng);
    } else if (u < 0.3) {
      t = 300 + 30 * normal(rng);
    } else if (u < 0.6) {
      t = 1100 + 80 * normal(rng);
    } else {
      t = 1500 + 1400 * unit(rng);
    }
    double e = std::max(0.01 * t * (0.5 + 1.5 * unit(rng)), 0.3);
    std::snprintf(line, sizeof line, "%.3f %.3f\n", t + e * normal(rng), e);
    text += line;
  }
  return text;
}

// The samples written once into a scratch folder for the whole run.
struct Files {
  std::filesystem::path folder;
  std::string large;
  std::vector<std::string> small;
  Files() {
    std::string name = "mda_bench_";
    name += std::to_string(::getpid());
    folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    large = (folder / "large").string();
    writing::write_file_atomically(large, sample_text(1, 10000));
    for (unsigned i = 0; i < 1000; ++i) {
      std::string name = "s";
      name += std::to_string(i);
      small.push_back((folder / name).string());
      writing::write_file_atomically(small.back(), sample_text(100 + i, 300));
    }
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& files() {
  static Files f;
  return f;
}

statistics::MdaSample in_memory(unsigned seed, int grains) {
  std::vector<float> value, error;
  std::vector<int64_t> line;
  std::string text = sample_text(seed, grains);
  const char* at = text.c_str();
  float v = 0, e = 0;
  int used = 0;
  while (std::sscanf(at, "%f %f\n%n", &v, &e, &used) == 2) {
    value.push_back(v);
    error.push_back(e);
    line.push_back(static_cast<int64_t>(line.size()) + 1);
    at += used;
  }
  return statistics::make_mda_sample(value, error, line, "bench");
}

void run_all(const statistics::MdaSample& s) {
  statistics::MdaRun run(s, statistics::kDefaultSeed);
  for (statistics::MdaMethod m : statistics::all_mda_methods())
    benchmark::DoNotOptimize(run.result(m));
}

void BM_AllMethodsOneSampleOf10000(benchmark::State& state) {
  statistics::MdaSample s = in_memory(1, 10000);
  for (auto _ : state) run_all(s);
}
BENCHMARK(BM_AllMethodsOneSampleOf10000)->Unit(benchmark::kMillisecond);

void BM_AllMethods1000SamplesOf300(benchmark::State& state) {
  std::vector<statistics::MdaSample> samples;
  for (unsigned i = 0; i < 1000; ++i)
    samples.push_back(in_memory(100 + i, 300));
  for (auto _ : state) {
    for (const statistics::MdaSample& s : samples) run_all(s);
  }
}
BENCHMARK(BM_AllMethods1000SamplesOf300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// MLA on 1,000 tuffs' samples: 3 to 40 grains of one age from 1 to 300,
// errors 0.5 to 5 % of it, where the likelihood is greatest at a boundary.
void BM_MlaYoungSamples(benchmark::State& state) {
  std::vector<statistics::MdaSample> samples;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  for (int k = 0; k < 1000; ++k) {
    const int n = 3 + static_cast<int>(unit(rng) * 38);
    const double age = 1 + 299 * unit(rng);
    std::vector<float> value, error;
    std::vector<int64_t> line;
    for (int i = 0; i < n; ++i) {
      const double sigma = age * (0.005 + 0.045 * unit(rng));
      value.push_back(static_cast<float>(age + sigma * normal(rng)));
      error.push_back(static_cast<float>(sigma));
      line.push_back(i + 1);
    }
    samples.push_back(statistics::make_mda_sample(value, error, line, "bench"));
  }
  for (auto _ : state) {
    for (const statistics::MdaSample& s : samples)
      benchmark::DoNotOptimize(statistics::minimum_age_model(s));
  }
}
BENCHMARK(BM_MlaYoungSamples)->Unit(benchmark::kMillisecond);

// The whole command but its output: reading and every method.
void BM_CommandFromFiles(benchmark::State& state) {
  std::vector<std::string> paths = state.range(0) == 0
                                       ? std::vector<std::string>{files().large}
                                       : files().small;
  for (auto _ : state) {
    statistics::MdaRequest request;
    for (const std::string& path : paths) {
      request.samples.push_back({path, path,
                                 statistics::read_sample_or_fail(
                                     path, samples::SampleKinds::PairsOrValues,
                                     samples::GrainNames::Kept)});
    }
    benchmark::DoNotOptimize(statistics::mda(request));
  }
}
BENCHMARK(BM_CommandFromFiles)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"1000x300"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_EachMethod(benchmark::State& state) {
  statistics::MdaSample s = in_memory(1, static_cast<int>(state.range(1)));
  auto method = static_cast<statistics::MdaMethod>(state.range(0));
  state.SetLabel(statistics::mda_method_name(method));
  for (auto _ : state) {
    statistics::MdaRun run(s, statistics::kDefaultSeed);
    benchmark::DoNotOptimize(run.result(method));
  }
}
BENCHMARK(BM_EachMethod)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {300, 10000}})
    ->ArgNames({"method", "grains"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
