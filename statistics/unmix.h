// Unmixing: the proportions of source samples whose mixture is closest to
// each sink sample, by one misfit, at that misfit's own optimum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "suite/note.h"

namespace statistics {

// The misfits a mixture is fitted by. The distribution-function ones use
// the samples' values; the density ones the profiles' masses, as compare
// forms them (density times the row's width).
enum class UnmixMetric {
  Ks,          // Kolmogorov-Smirnov D of the sink's grains and the model
  Kuiper,      // Kuiper's V
  Likeness,    // 1 - sum |f - g| / 2 of the masses
  Similarity,  // sum sqrt(f g)
  R2,          // Pearson's r of the densities, squared (r > 0 sought)
  Cvm,         // one-sample Cramer-von Mises W^2 of the sink's grains
  L2,          // sum (f - g)^2 of the masses
};

// The name as --metric and the tables spell it.
const char* unmix_metric_name(UnmixMetric metric);
std::optional<UnmixMetric> unmix_metric_named(std::string_view name);
// Whether the metric needs the samples' values.
bool unmix_metric_needs_samples(UnmixMetric metric);

// The exact optimum, or the peers' ways for comparison: the best of random
// weight vectors, or of every vector on a lattice of the simplex.
enum class UnmixMethod { Exact, MonteCarlo, Grid };
const char* unmix_method_name(UnmixMethod method);
std::optional<UnmixMethod> unmix_method_named(std::string_view name);

// What a Monte Carlo run gives of its kept trials: the median and the 2.5
// and 97.5 % percentiles of each weight, or the mean and the mean -+ one
// standard deviation (as DZmix reports them).
enum class UnmixSummary { Percentiles, MeanSd };

// The most lattice points a grid is taken over.
inline constexpr double kMostGridPoints = 1e7;

struct UnmixOptions {
  UnmixMetric metric = UnmixMetric::Ks;
  UnmixMethod method = UnmixMethod::Exact;
  // Monte Carlo: flat Dirichlet trials, the best keep_percent % kept.
  std::size_t trials = 10000;
  double keep_percent = 1;
  UnmixSummary summary = UnmixSummary::Percentiles;
  // Grid: the lattice of weights that are multiples of step (1/step whole).
  double step = 0;
  // Each sink's draws are seeded from this and its name.
  uint64_t seed = 1;
  // The bootstrap (ks, kuiper and cvm, exact): this many replicates, each
  // resampling the grains of the sources, the sink or both (with
  // replacement, or `subsample` of them without), each value moved by its
  // error times a standard normal with `perturb`.
  std::size_t bootstrap = 0;
  enum class Resample { Sources, Sink, Both } resample = Resample::Both;
  bool perturb = false;
  std::size_t subsample = 0;
  // Every kept Monte Carlo trial's or bootstrap replicate's weights.
  bool replicates = false;
  // The least and greatest weight of each source over every optimum.
  bool ranges = false;
  // Each sink's modelled profile, in the rows a profile file holds.
  bool models = false;
};

// The words of --summary and --resample.
std::optional<UnmixSummary> unmix_summary_named(std::string_view name);
std::optional<UnmixOptions::Resample> unmix_resample_named(
    std::string_view name);

// Sources and sinks on one grid, each with its sample where there is one
// (an empty list: none at all; else one entry a profile).
struct UnmixRequest {
  std::vector<samples::NamedProfile> sources, sinks;
  std::vector<std::optional<samples::NamedSample>> source_samples, sink_samples;
  UnmixOptions options;
};

// One row a sink and source.
struct UnmixWeight {
  std::string sink, source;
  double weight = 0;
  std::optional<double> lo, hi;            // the weight's spread, if made
  std::optional<double> opt_min, opt_max;  // over every optimum (ranges)
};

// One row a sink: the fitted metric and every metric at the weights found
// (the distribution-function ones where every sample is there).
struct UnmixFit {
  std::string sink;
  UnmixMetric metric = UnmixMetric::Ks;
  UnmixMethod method = UnmixMethod::Exact;
  double objective = 0;  // the fitted metric at the weights
  std::optional<double> ks_d, kuiper_v;
  double likeness = 0, similarity = 0, r2 = 0;
  std::optional<double> cvm;
  std::optional<std::size_t> n_sink;
  std::optional<std::size_t> trials, kept;
  // The certificate: for a linear program the objective at the weights less
  // the proven optimum; for a quadratic program the largest violation of
  // its optimality conditions; for similarity the Frank-Wolfe duality gap.
  // For Monte Carlo and grid the misfit at the weights less the exact
  // optimum's: how far the method lands from it.
  std::optional<double> gap;
  std::optional<double> self_median, self_p95;
  // With UnmixOptions::models: the mixture of the sources' rows (x of the
  // sink, density and cumulative percent the weighted sums).
  std::vector<engine::ProfileRow> model;
  // With UnmixOptions::replicates: the kept trials' weights, best first,
  // or the bootstrap replicates' in their order; one vector a trial.
  std::vector<std::vector<double>> replicates;
};

struct UnmixResult {
  std::vector<UnmixWeight> weights;  // sinks in order, sources in order
  std::vector<UnmixFit> fits;        // one a sink, in order
  suite::Notes notes;
};

// Throws suite::Error, naming the profiles by their labels, for fewer than
// two sources or no sink, no trial, a bootstrap of a density metric or of
// another method than exact, a lattice of more than kMostGridPoints
// points or a step whose reciprocal is not whole, a sink that is also a source,
// profiles on different grids, a density that is NaN or infinite, or a sample
// missing that the metric needs.
UnmixResult unmix(const UnmixRequest& request);

}  // namespace statistics
