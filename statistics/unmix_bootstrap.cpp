/*
 * Estimates how far a sink's fitted weights move when the grains are drawn anew, and how large a
 * misfit the sink shows against resamples of itself. bootstrap makes all its random draws first,
 * in a fixed order from one stream, and then fits the replicates in parallel, so the results do
 * not depend on the number of cores. The percentiles of the weights and of the self misfits are
 * taken last, once every replicate is done.
 */
#include "statistics/unmix_bootstrap.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "statistics/parallel.h"
#include "statistics/random_draws.h"
#include "statistics/unmix_fits.h"
#include "statistics/unmix_sampling.h"
#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::VectorXd;

// One replicate of a sample: its grains drawn with replacement (or
// `subsample` of them without), each moved by its error times a normal
// with `perturb`; sorted.
std::vector<double> resample(const samples::SamplePairs& s,
                             const UnmixOptions& o, NormalDraws& draws) {
  const std::size_t n = s.value.size();
  std::vector<std::size_t> pick;
  // A subsample of 0, or one not smaller than the sample, falls through to drawing n grains with
  // replacement.
  if (o.subsample > 0 && o.subsample < n) {
    // Step 1 of a subsample: the first `subsample` of a shuffle (Fisher and
    // Yates), without replacement.
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    for (std::size_t i = 0; i < o.subsample; ++i) {
      // Picks among the places from i on: with n = 5, i = 2 and a draw of 0.5, j = 2 + 1 = 3. The
      // min below keeps j in range should the product round up to n - i.
      auto j = i + static_cast<std::size_t>(draws.uniform() *
                                            static_cast<double>(n - i));
      std::swap(all[i], all[std::min(j, n - 1)]);
    }
    pick.assign(all.begin(),
                all.begin() + static_cast<std::ptrdiff_t>(o.subsample));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      auto j =
          static_cast<std::size_t>(draws.uniform() * static_cast<double>(n));
      pick.push_back(std::min(j, n - 1));
    }
  }
  std::vector<double> v;
  for (std::size_t i : pick) {
    double x = s.value[i];
    // A grain picked twice gets a separate normal each time. s.error must be as long as s.value,
    // which bootstrap checks beforehand.
    if (o.perturb) x += s.error[i] * draws.next();
    v.push_back(x);
  }
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<double> sorted(const samples::SamplePairs& s) {
  std::vector<double> v(s.value.begin(), s.value.end());
  std::sort(v.begin(), v.end());
  return v;
}

FitProblem problem_of(UnmixMetric metric, const CdfColumns& cdf,
                      const CvmColumns& cvm, const DensityColumns& none) {
  // Keeps the addresses of its arguments, so they must outlive the problem; a temporary would do
  // only within the same full expression.
  return FitProblem{metric, &none, &cdf, &cvm, std::string()};
}

}  // namespace

BootstrapFit bootstrap(const UnmixOptions& o,
                       const std::vector<const samples::SamplePairs*>& sources,
                       const samples::SamplePairs& sink,
                       std::string_view sink_name) {
  if (o.perturb) {
    for (const auto* s : sources) {
      if (s->error.size() != s->value.size())
        throw suite::Error("--perturb needs every sample's errors");
    }
    if (sink.error.size() != sink.value.size())
      throw suite::Error("--perturb needs every sample's errors");
  }
  // Hashing the name gives a sink the same draws wherever it stands among the sinks.
  const uint64_t h = fnv1a(sink_name);
  // A stream of its own, apart from Monte Carlo's: the seed's bits turned.
  std::seed_seq seeds{
      static_cast<uint32_t>(o.seed), static_cast<uint32_t>(o.seed >> 32),
      static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32), 0x62u};
  NormalDraws draws(seeds);
  const bool redraw_sources = o.resample != UnmixOptions::Resample::Sink;
  const bool redraw_sink = o.resample != UnmixOptions::Resample::Sources;

  // Step 1: every replicate's grains, drawn in order from the stream.
  struct Replicate {
    std::vector<std::vector<double>> sources;
    std::vector<double> sink;
  };
  // Held in memory all at once, since drawing inside the parallel loop would tie the stream to the
  // scheduling.
  std::vector<Replicate> reps(o.bootstrap);
  std::vector<std::vector<double>> own;
  own.reserve(sources.size());
  for (const auto* s : sources) own.push_back(sorted(*s));
  const std::vector<double> sink_own = sorted(sink);
  for (Replicate& r : reps) {
    for (std::size_t k = 0; k < sources.size(); ++k)
      r.sources.push_back(redraw_sources ? resample(*sources[k], o, draws)
                                         : own[k]);
    r.sink = redraw_sink ? resample(sink, o, draws) : sink_own;
  }
  std::vector<std::vector<double>> selves(o.bootstrap);
  // Drawn whatever o.resample says, and after all the replicates, so the choice of what to
  // resample also shifts these draws.
  for (auto& v : selves) v = resample(sink, o, draws);

  // Step 2: each replicate's exact fit, and each resample of the sink's
  // misfit to the sink, on every core.
  const auto k = static_cast<Index>(sources.size());
  std::vector<VectorXd> weights(o.bootstrap);
  std::vector<double> self(o.bootstrap);
  const DensityColumns none;
  parallel_for(o.bootstrap, [&](std::size_t b) {
    const CdfColumns cdf = cdf_columns(reps[b].sources, reps[b].sink);
    const CvmColumns cvm = cvm_columns(reps[b].sources, reps[b].sink);
    // Only the weights are kept; the gap of a replicate's solution is dropped.
    weights[b] = solve_fit(problem_of(o.metric, cdf, cvm, none)).w;
    const CdfColumns to_self = cdf_columns({sink_own}, selves[b]);
    const CvmColumns cvm_self = cvm_columns({sink_own}, selves[b]);
    // The sink stands in as the one source, at weight 1, so nothing is fitted: this is the plain
    // misfit between it and its resample.
    self[b] = misfits(problem_of(o.metric, to_self, cvm_self, none),
                      Eigen::MatrixXd::Ones(1, 1))(0);
  });

  // Step 3: the percentiles (type 7, as mda's).
  BootstrapFit out;
  out.lo.resize(k);
  out.hi.resize(k);
  // Each source is taken on its own, so the lo values need not sum to 1. With 1,000 replicates the
  // 2.5 % point lies at 0.025 x 999 = 24.975, between the 25th and 26th smallest.
  for (Index j = 0; j < k; ++j) {
    std::vector<double> v;
    v.reserve(weights.size());
    for (const VectorXd& w : weights) v.push_back(w(j));
    out.lo(j) = percentile(v, 0.025);
    out.hi(j) = percentile(v, 0.975);
  }
  // Moved only now, as the loop above still reads the weights.
  out.weights = std::move(weights);
  out.self_median = percentile(self, 0.5);
  out.self_p95 = percentile(self, 0.95);
  return out;
}

}  // namespace statistics
