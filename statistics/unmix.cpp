/*
 * Finds, for each sink profile, the source weights whose mixture fits it best by the chosen
 * metric. unmix refuses a bad request first, builds the sources' matrices once, then handles the
 * sinks in parallel against that shared, unchanging data. A sink's fit problem is solved exactly
 * whatever the method; Monte Carlo or grid weights, if asked for, then replace the solution and
 * are judged against it. The metrics are measured at the resulting weights, and bootstrap spreads
 * and optimum ranges are added on request. Notes gather in one slot a sink and are joined in sink
 * order at the end.
 */
#include "statistics/unmix.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "profiles/peaks.h"
#include "profiles/x_column.h"
#include "statistics/parallel.h"
#include "statistics/profile_set.h"
#include "statistics/unmix_bootstrap.h"
#include "statistics/unmix_fits.h"
#include "statistics/unmix_sampling.h"
#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

struct MetricName {
  UnmixMetric metric;
  const char* name;
};

// Read in both directions, by unmix_metric_name and unmix_metric_named. A metric left out here
// would print as an empty name and could not be chosen by name.
constexpr MetricName kMetricNames[] = {{UnmixMetric::Ks, "ks"},
                                       {UnmixMetric::Kuiper, "kuiper"},
                                       {UnmixMetric::Likeness, "likeness"},
                                       {UnmixMetric::Similarity, "similarity"},
                                       {UnmixMetric::R2, "r2"},
                                       {UnmixMetric::Cvm, "cvm"},
                                       {UnmixMetric::L2, "l2"}};

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out += '"';
  return out;
}

// The words for a missing row are needed because two grids may differ in length, so that the first
// differing row lies past the end of the shorter one.
std::string x_at(const std::string& text, std::size_t row) {
  std::optional<std::string_view> x = profiles::x_text_at(text, row);
  return x ? quoted(*x) : "no such row";
}

// Step 1 of a run: everything the caller gave is checked before any fit.
void check_request(const UnmixRequest& r) {
  if (r.sources.size() < 2) {
    throw suite::Error("unmix needs at least two sources, not " +
                       std::to_string(r.sources.size()));
  }
  if (r.sinks.empty()) throw suite::Error("unmix needs a sink profile");
  // Written as !(keep_percent > 0) so that a NaN percentage is refused too; keep_percent <= 0
  // would let it through.
  if (r.options.method == UnmixMethod::MonteCarlo &&
      (r.options.trials == 0 || !(r.options.keep_percent > 0) ||
       r.options.keep_percent > 100)) {
    throw suite::Error(
        r.options.trials == 0
            ? "--trials needs a whole number of trials above 0"
            : "--keep needs a percentage above 0 and at most 100");
  }
  // Called for its refusal alone: the count is discarded, and a bad step or too large a lattice
  // stops the run before any fit starts.
  if (r.options.method == UnmixMethod::Grid)
    lattice_points(r.sources.size(), r.options.step);
  if (r.options.bootstrap > 0 &&
      (!unmix_metric_needs_samples(r.options.metric) ||
       r.options.method != UnmixMethod::Exact)) {
    throw suite::Error(
        "--bootstrap resamples the grains of an exact fit: it takes --metric "
        "ks, kuiper or cvm and --method exact");
  }
  // An empty list passes as no samples at all. Any other list is indexed by profile number later
  // on, so its length must match, with an unset entry for a profile that has no sample.
  if ((!r.source_samples.empty() &&
       r.source_samples.size() != r.sources.size()) ||
      (!r.sink_samples.empty() && r.sink_samples.size() != r.sinks.size())) {
    throw suite::Error("unmix needs one sample (or none) a profile");
  }
  // Such a source would reproduce its sink at weight 1 and leave nothing to unmix. The match is by
  // label, so the same data under two labels passes.
  for (const samples::NamedProfile& sink : r.sinks) {
    for (const samples::NamedProfile& source : r.sources) {
      if (sink.label == source.label) {
        throw suite::Error(sink.label +
                           " is both a source and a sink: a sink is not "
                           "made of itself; take it out of the sources or "
                           "out of the sinks");
      }
    }
  }
  const samples::NamedProfile& first = r.sources.front();
  // The first source is the reference grid: the row widths and the matrices' row count come from
  // it. Every other profile is compared with it, which makes all the grids agree with one another.
  auto check_profile = [&](const samples::NamedProfile& p) {
    if (p.profile.x.size() < 2) {
      throw suite::Error(p.label +
                         " has fewer than two rows: not a profile grid");
    }
    // One NaN or infinity would spread through the weighted sums into every metric. The row in the
    // message counts from 1, so index 0 is reported as row 1.
    for (std::size_t i = 0; i < p.profile.density.size(); ++i) {
      if (!std::isfinite(p.profile.density[i]) ||
          !std::isfinite(p.profile.cumulative[i])) {
        throw suite::Error(p.label + ":" + std::to_string(i + 1) +
                           ": the density is NaN or infinite; check its "
                           "sample with pdstats check");
      }
    }
    if (&p == &first) return;
    // Row 0 means that the grids agree; any other value is the first differing row, counted from
    // 1.
    if (std::size_t row =
            profiles::first_differing_x_row(first.row_texts, p.row_texts)) {
      throw suite::Error(
          first.label + " and " + p.label + " lie on different grids: row " +
          std::to_string(row) + " has x " + x_at(first.row_texts, row) +
          " and " + x_at(p.row_texts, row) +
          "; profile every source and sink over the same range (the same "
          "xmin and xmax)");
    }
  };
  for (const auto& p : r.sources) check_profile(p);
  for (const auto& p : r.sinks) check_profile(p);
  // Density metrics may run with some or all samples missing, so the checks below are for the
  // distribution-function metrics alone.
  if (!unmix_metric_needs_samples(r.options.metric)) return;
  auto check_sample =
      [&](const samples::NamedProfile& p,
          const std::vector<std::optional<samples::NamedSample>>& list,
          std::size_t i, const char* role) {
        // The test for an empty list comes first, since list[i] does not exist there.
        const samples::NamedSample* s =
            list.empty() || !list[i] ? nullptr : &*list[i];
        std::string metric = unmix_metric_name(r.options.metric);
        if (!s) {
          throw suite::Error(
              metric + " needs the sample of every source and sink, and the " +
              role + " " + p.label +
              " has none: give its sample (--samples), or fit a density metric "
              "(likeness, similarity, r2 or l2)");
        }
        if (s->pairs.value.empty()) {
          throw suite::Error(metric + " needs the grains of the " + role + " " +
                             p.label + ", and its sample " + s->label +
                             " has none");
        }
      };
  for (std::size_t i = 0; i < r.sources.size(); ++i)
    check_sample(r.sources[i], r.source_samples, i, "source");
  for (std::size_t i = 0; i < r.sinks.size(); ++i)
    check_sample(r.sinks[i], r.sink_samples, i, "sink");
}

std::vector<double> sorted_values(const samples::NamedSample& s) {
  std::vector<double> v(s.pairs.value.begin(), s.pairs.value.end());
  std::sort(v.begin(), v.end());
  return v;
}

// The sources' masses and densities, one column a source.
struct SourceColumns {
  // One row a grid row, so that a matrix times a weight vector is the mixture's column. The widths
  // belong to the common grid and serve the sinks as well.
  MatrixXd mass, density, cumulative;
  std::vector<double> width;
  std::vector<std::vector<double>> values;  // sorted; empty without samples
};

// Relies on check_request having passed: the first source's row count is used to index every other
// source.
SourceColumns source_columns(const UnmixRequest& r) {
  SourceColumns s;
  const samples::NamedProfile& first = r.sources.front();
  s.width = row_widths_of(first.row_texts, first.profile);
  const auto rows = static_cast<Index>(first.profile.x.size());
  const auto k = static_cast<Index>(r.sources.size());
  s.mass.resize(rows, k);
  s.density.resize(rows, k);
  s.cumulative.resize(rows, k);
  for (Index j = 0; j < k; ++j) {
    const profiles::Profile& p = r.sources[static_cast<std::size_t>(j)].profile;
    std::vector<double> mass = profiles::row_masses(p, s.width);
    for (Index i = 0; i < rows; ++i) {
      const auto row = static_cast<std::size_t>(i);
      s.mass(i, j) = mass[row];
      s.density(i, j) = p.density[row];
      s.cumulative(i, j) = p.cumulative[row];
    }
  }
  // Values are gathered when the metric needs them, and also when every source happens to have
  // grains, so that a density fit can report D, V and W^2 too. One source without grains leaves
  // the list empty for all, as the mixture's distribution function needs every source. The test
  // for an empty list is needed because all_of is true of one.
  if (unmix_metric_needs_samples(r.options.metric) ||
      (!r.source_samples.empty() &&
       std::all_of(r.source_samples.begin(), r.source_samples.end(),
                   [](const auto& x) { return x && !x->pairs.value.empty(); })))
    for (const auto& sample : r.source_samples)
      s.values.push_back(sorted_values(*sample));
  return s;
}

// Centres both vectors and squares their normalised dot product. A constant vector has norm 0 once
// centred and no correlation, hence NaN; the cap at 1 takes off rounding. Squaring drops the sign:
// r = -0.5 and r = 0.5 both give 0.25.
double pearson_r2(const VectorXd& a, const VectorXd& b) {
  VectorXd x = a.array() - a.mean();
  VectorXd y = b.array() - b.mean();
  double nx = x.norm(), ny = y.norm();
  if (!(nx > 0) || !(ny > 0)) return std::numeric_limits<double>::quiet_NaN();
  double r = x.dot(y) / (nx * ny);
  return std::min(1.0, r * r);
}

// Every metric of the sink and the mixture w.
void measure(UnmixFit& fit, const VectorXd& w, const DensityColumns& d,
             const std::optional<CdfColumns>& cdf,
             const std::optional<CvmColumns>& cvm) {
  // The mixture is the weighted sum of the sources' columns, comparable with the sink only if w
  // sums to 1; unmix rescales sampled weights for this.
  const VectorXd mass = d.sources_mass * w;
  const VectorXd density = d.sources_density * w;
  // Sink masses 0.5 and 0.5 against a mixture of 0.7 and 0.3 differ by 0.4 in all, which gives 1 -
  // 0.2 = 0.8.
  fit.likeness = 1 - 0.5 * (d.sink_mass - mass).cwiseAbs().sum();
  double similarity = 0;
  // A mixture mass that rounding leaves just below 0 would make the square root NaN, and with it
  // the whole sum.
  for (Index i = 0; i < mass.size(); ++i)
    similarity += std::sqrt(d.sink_mass(i) * std::max(0.0, mass(i)));
  fit.similarity = similarity;
  fit.r2 = pearson_r2(d.sink_density, density);
  if (cdf) {
    // Differences running from -0.1 to 0.3 give D = 0.3 and V = 0.3 + 0.1 = 0.4. The zeros in V
    // cover a difference that keeps one sign: the side never reached adds nothing.
    const VectorXd diff = cdf->sink - cdf->sources * w;
    fit.ks_d = diff.cwiseAbs().maxCoeff();
    fit.kuiper_v =
        std::max(0.0, diff.maxCoeff()) + std::max(0.0, -diff.minCoeff());
  }
  // The constant does not depend on the weights, but W^2 is incomplete without it.
  if (cvm)
    fit.cvm = cvm->constant + (cvm->target - cvm->sources * w).squaredNorm();
  // fit.metric must be set before the call. The optionals are read untested because check_request
  // demands samples for ks, kuiper and cvm, so cdf and cvm are there for them.
  switch (fit.metric) {
    case UnmixMetric::Ks:
      fit.objective = *fit.ks_d;
      break;
    case UnmixMetric::Kuiper:
      fit.objective = *fit.kuiper_v;
      break;
    case UnmixMetric::Cvm:
      fit.objective = *fit.cvm;
      break;
    case UnmixMetric::Likeness:
      fit.objective = fit.likeness;
      break;
    case UnmixMetric::Similarity:
      fit.objective = fit.similarity;
      break;
    case UnmixMetric::R2:
      fit.objective = fit.r2;
      break;
    case UnmixMetric::L2:
      fit.objective = (d.sink_mass - mass).squaredNorm();
      break;
  }
}

std::vector<engine::ProfileRow> model_rows(const profiles::Profile& sink,
                                           const SourceColumns& s,
                                           const VectorXd& w) {
  // The same weights serve both columns, since the cumulative curve of a mixture is the weighted
  // sum of its parts' cumulative curves.
  const VectorXd density = s.density * w;
  const VectorXd cumulative = s.cumulative * w;
  std::vector<engine::ProfileRow> rows(sink.x.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<Index>(i);
    rows[i] = {static_cast<float>(sink.x[i]), static_cast<float>(density(row)),
               static_cast<float>(cumulative(row))};
  }
  return rows;
}

}  // namespace

const char* unmix_metric_name(UnmixMetric metric) {
  for (const MetricName& m : kMetricNames) {
    if (m.metric == metric) return m.name;
  }
  return "";
}

std::optional<UnmixMetric> unmix_metric_named(std::string_view name) {
  for (const MetricName& m : kMetricNames) {
    if (name == m.name) return m.metric;
  }
  return std::nullopt;
}

// The answer decides whether check_request demands samples, whether source_columns must gather
// values, and whether a bootstrap is allowed.
bool unmix_metric_needs_samples(UnmixMetric metric) {
  return metric == UnmixMetric::Ks || metric == UnmixMetric::Kuiper ||
         metric == UnmixMetric::Cvm;
}

const char* unmix_method_name(UnmixMethod method) {
  switch (method) {
    case UnmixMethod::Exact:
      return "exact";
    case UnmixMethod::MonteCarlo:
      return "montecarlo";
    case UnmixMethod::Grid:
      return "grid";
  }
  return "";
}

std::optional<UnmixSummary> unmix_summary_named(std::string_view name) {
  if (name == "percentiles") return UnmixSummary::Percentiles;
  if (name == "meansd") return UnmixSummary::MeanSd;
  return std::nullopt;
}

std::optional<UnmixOptions::Resample> unmix_resample_named(
    std::string_view name) {
  using Resample = UnmixOptions::Resample;
  if (name == "sources") return Resample::Sources;
  if (name == "sink") return Resample::Sink;
  if (name == "both") return Resample::Both;
  return std::nullopt;
}

std::optional<UnmixMethod> unmix_method_named(std::string_view name) {
  // Matching goes through unmix_method_name, so the spelling lives in one place; a new method must
  // be added to this list as well.
  for (UnmixMethod m :
       {UnmixMethod::Exact, UnmixMethod::MonteCarlo, UnmixMethod::Grid}) {
    if (name == unmix_method_name(m)) return m;
  }
  return std::nullopt;
}

UnmixResult unmix(const UnmixRequest& r) {
  check_request(r);
  const SourceColumns s = source_columns(r);
  const std::size_t k = r.sources.size();
  const bool with_cdfs = !s.values.empty();
  UnmixResult result;
  // Sized before the parallel loop, so that each task writes to slots of its own and needs no
  // lock. With three sources, sink 2 fills weights 6, 7 and 8.
  result.fits.resize(r.sinks.size());
  result.weights.resize(r.sinks.size() * k);
  std::vector<suite::Notes> notes(r.sinks.size());

  // Step 2: each sink on its own, on every core; no sink's fit depends on
  // another's.
  parallel_for(r.sinks.size(), [&](std::size_t i) {
    const samples::NamedProfile& sink = r.sinks[i];
    DensityColumns d;
    d.sources_mass = s.mass;
    d.sources_density = s.density;
    // The sources' widths fit the sink's rows because check_request found the grids equal.
    std::vector<double> mass = profiles::row_masses(sink.profile, s.width);
    d.sink_mass = Eigen::Map<const VectorXd>(mass.data(),
                                             static_cast<Index>(mass.size()));
    d.sink_density = Eigen::Map<const VectorXd>(
        sink.profile.density.data(),
        static_cast<Index>(sink.profile.density.size()));
    const samples::NamedSample* sample =
        r.sink_samples.empty() || !r.sink_samples[i] ? nullptr
                                                     : &*r.sink_samples[i];
    std::optional<CdfColumns> cdf;
    std::optional<CvmColumns> cvm;
    // Under a density metric a sink may lack grains though every source has them; its D, V and W^2
    // then stay unset and the fit goes on.
    if (with_cdfs && sample && !sample->pairs.value.empty()) {
      std::vector<double> values = sorted_values(*sample);
      cdf = cdf_columns(s.values, values);
      cvm = cvm_columns(s.values, values);
    }
    // The problem holds pointers to d, cdf and cvm, which must stay alive and in place through
    // every later use of it in this task.
    FitProblem problem{r.options.metric, &d, cdf ? &*cdf : nullptr,
                       cvm ? &*cvm : nullptr, sink.label};
    FitSolution solution = solve_fit(problem);

    UnmixFit& fit = result.fits[i];
    fit.sink = sink.name;
    fit.metric = r.options.metric;
    fit.method = r.options.method;
    if (sample) fit.n_sink = sample->pairs.value.size();
    fit.gap = solution.gap;
    // weight is what the rows report, at is where the metrics and the model are taken; they differ
    // only for a sampled fit.
    VectorXd weight = solution.w, at = solution.w;
    std::optional<SampledFit> sampled;
    if (r.options.method != UnmixMethod::Exact) {
      // The peers' way, and how far its weights land from the optimum's
      // misfit.
      sampled = r.options.method == UnmixMethod::MonteCarlo
                    ? monte_carlo(problem, k, r.options, sink.name)
                    : lattice(problem, k, r.options.step);
      weight = sampled->weight;
      // Medians taken weight by weight need not sum to 1: 0.2, 0.3 and 0.3 become 0.25, 0.375 and
      // 0.375. A zero sum is left as it is, to avoid dividing by it.
      at = weight.sum() > 0 ? VectorXd(weight / weight.sum()) : weight;
      MatrixXd both(static_cast<Index>(k), 2);
      both.col(0) = at;
      both.col(1) = solution.w;
      // One call scores both columns by the same function, so the difference is the distance from
      // the exact solution's misfit.
      const VectorXd m = misfits(problem, both);
      fit.gap = m(0) - m(1);
      fit.trials = sampled->trials;
      fit.replicates = std::move(sampled->kept_weights);
      fit.kept = sampled->kept;
    }
    measure(fit, at, d, cdf, cvm);
    if (r.options.models) fit.model = model_rows(sink.profile, s, at);
    std::optional<BootstrapFit> boot;
    if (r.options.bootstrap > 0 && sample) {
      // Pointers into the request, in source order, so that the bootstrap's weights line up with
      // the rows below.
      std::vector<const samples::SamplePairs*> pairs;
      for (const auto& source : r.source_samples)
        pairs.push_back(&source->pairs);
      boot = bootstrap(r.options, pairs, sample->pairs, sink.name);
      if (r.options.replicates) {
        for (const VectorXd& w : boot->weights)
          fit.replicates.emplace_back(w.data(), w.data() + w.size());
      }
      fit.self_median = boot->self_median;
      fit.self_p95 = boot->self_p95;
      // No clash with the Monte Carlo count or its kept weights: check_request allows a bootstrap
      // with the exact method alone.
      fit.trials = r.options.bootstrap;
    }
    std::optional<WeightRanges> ranges;
    // The ranges describe the exact optimum whatever the method, so a sampled weight may lie
    // outside them.
    if (r.options.ranges) ranges = weight_ranges(problem, solution);
    for (std::size_t j = 0; j < k; ++j) {
      UnmixWeight& row = result.weights[i * k + j];
      row.sink = sink.name;
      row.source = r.sources[j].name;
      row.weight = weight(static_cast<Index>(j));
      if (boot) {
        row.lo = boot->lo(static_cast<Index>(j));
        row.hi = boot->hi(static_cast<Index>(j));
      }
      // A sampler that gives no spread leaves lo empty, and the row's lo and hi stay unset.
      if (sampled && sampled->lo.size() > 0) {
        row.lo = sampled->lo(static_cast<Index>(j));
        row.hi = sampled->hi(static_cast<Index>(j));
      }
      if (ranges) {
        row.opt_min = ranges->low[j];
        row.opt_max = ranges->high[j];
      }
    }
    // Written as a negation so that a NaN gap is noted as well.
    if (!(solution.gap <= kCertified) && !sampled) {
      notes[i].push_back(
          {sink.name,
           "pdstats: the " + std::string(unmix_metric_name(r.options.metric)) +
               " fit of " + sink.label + " is certified only to a gap of " +
               std::to_string(solution.gap)});
    }
  });
  // Joined after the loop, so the notes come in sink order however the tasks were scheduled.
  for (suite::Notes& n : notes)
    for (suite::Note& note : n) result.notes.push_back(std::move(note));
  return result;
}

}  // namespace statistics
