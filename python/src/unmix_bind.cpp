// pdprofile.unmix's core: the library's fit on profiles and samples in
// memory, each under the caller's name; a profile given by its path is read
// by the reader pdstats uses.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "python/src/calls.h"
#include "python/src/core.h"
#include "samples/named_inputs.h"
#include "statistics/endmembers.h"
#include "statistics/unmix.h"

namespace pymod {

namespace {

// (name, label, path or None, text or None) of one profile.
using ProfileItem =
    std::tuple<std::string, std::string, std::optional<std::string>,
               std::optional<std::string>>;
// (name, label, values, errors or None) of one sample, or None.
using SampleItem = std::optional<
    std::tuple<std::string, std::string, py::array, std::optional<py::array>>>;

// A path wins over text: with a path the profile is read from its file, and otherwise the text
// itself is parsed. The item holds only C++ strings and no Python object, which lets unmix and
// endmembers call this from inside run_released.
samples::NamedProfile profile_of(const ProfileItem& item) {
  const auto& [name, label, path, text] = item;
  if (path) {
    samples::NamedProfile p = samples::read_named_profile(*path, name);
    // The path reader is given only the name, so the caller's label is put in afterwards; the text
    // branch passes both at once.
    p.label = label;
    return p;
  }
  return samples::named_profile_of_text(text.value_or(""), name, label);
}

// Turns one Python item into the library's sample. It reads numpy arrays through Column, so
// callers run it before run_released, unlike profile_of. None gives an empty optional, not a
// skipped entry, so the request's list keeps the length and positions of the caller's list.
std::optional<samples::NamedSample> sample_of(const SampleItem& item) {
  if (!item) return std::nullopt;
  const auto& [name, label, values, errors] = *item;
  samples::NamedSample s;
  s.name = name;
  s.label = label;
  s.pairs.value = vector_of(Column(values, "values"));
  if (errors) {
    s.pairs.error = vector_of(Column(*errors, "errors"));
  } else {
    // Without errors the error vector stays empty, and this flag is what marks the sample as
    // values alone.
    s.pairs.values_only = true;
  }
  s.pairs.line.resize(s.pairs.value.size());
  for (std::size_t i = 0; i < s.pairs.line.size(); ++i)
    s.pairs.line[i] = static_cast<int64_t>(i + 1);
  return s;
}

// A keyword's word as the library names it, or Python's ValueError.
template <class T>
T chosen(std::optional<T> value, const char* keyword, const char* words,
         const std::string& text) {
  // An empty optional means the library's lookup did not know the word. The message is built from
  // the keyword, the accepted words and the caller's text: method given as "fast" raises: method
  // needs exact, montecarlo or grid, not "fast". The list of words is typed by hand at each call,
  // so it has to be changed together with the lookup.
  if (!value) {
    throw py::value_error(std::string(keyword) + " needs " + words +
                          ", not \"" + text + "\"");
  }
  return *value;
}

// Stands in for an absent number in a float column, so that the column keeps one entry a row and
// its rows stay level with the other columns.
double or_nan(const std::optional<double>& v) {
  return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

// Works in three stages: the Python arguments are turned into a request, the library reads the
// profiles and fits inside run_released, and the result is laid out as a dict of weights, fit,
// models and notes. Python objects are touched only in the first and last stages; keep it so when
// adding an option or a column.
py::dict unmix(const std::vector<ProfileItem>& sources,
               const std::vector<ProfileItem>& sinks,
               const std::vector<SampleItem>& source_samples,
               const std::vector<SampleItem>& sink_samples,
               const std::string& metric, bool ranges, bool models,
               const std::string& method, std::size_t trials, double keep,
               const std::string& summary, double step, uint64_t seed,
               std::size_t bootstrap, const std::string& resample, bool perturb,
               std::size_t subsample) {
  statistics::UnmixRequest request;
  // The words are looked up before any profile is read, so a misspelt keyword raises at once. They
  // are checked in the order written: with both metric and method wrong, the metric is the one
  // reported.
  request.options.metric =
      chosen(statistics::unmix_metric_named(metric), "metric",
             "one of ks, kuiper, cvm, likeness, similarity, r2, l2", metric);
  request.options.ranges = ranges;
  request.options.models = models;
  request.options.method =
      chosen(statistics::unmix_method_named(method), "method",
             "exact, montecarlo or grid", method);
  request.options.trials = trials;
  request.options.keep_percent = keep;
  request.options.summary = chosen(statistics::unmix_summary_named(summary),
                                   "summary", "percentiles or meansd", summary);
  request.options.step = step;
  request.options.seed = seed;
  request.options.bootstrap = bootstrap;
  request.options.resample =
      chosen(statistics::unmix_resample_named(resample), "resample",
             "sources, sink or both", resample);
  request.options.perturb = perturb;
  request.options.subsample = subsample;
  for (const SampleItem& s : source_samples)
    request.source_samples.push_back(sample_of(s));
  for (const SampleItem& s : sink_samples)
    request.sink_samples.push_back(sample_of(s));
  statistics::UnmixResult result;
  // Profiles are read here rather than with the samples above, so that reading files, like the
  // fit, takes place within the released call. The request and result are captured by reference
  // and outlive the lambda.
  run_released([&] {
    for (const ProfileItem& p : sources)
      request.sources.push_back(profile_of(p));
    for (const ProfileItem& p : sinks) request.sinks.push_back(profile_of(p));
    result = statistics::unmix(request);
  });

  py::dict out;
  // Parallel columns: entry i of each belongs to the same weight, so every pass of the loop must
  // push to all of them.
  std::vector<std::string> sink, source;
  std::vector<double> weight, lo, hi, opt_min, opt_max;
  for (const statistics::UnmixWeight& w : result.weights) {
    sink.push_back(w.sink);
    source.push_back(w.source);
    weight.push_back(w.weight);
    lo.push_back(or_nan(w.lo));
    hi.push_back(or_nan(w.hi));
    opt_min.push_back(or_nan(w.opt_min));
    opt_max.push_back(or_nan(w.opt_max));
  }
  py::dict weights;
  weights["sink"] = sink;
  weights["source"] = source;
  // The number columns are moved out and must not be read after this, while the names are
  // converted to Python lists of str.
  weights["weight"] = numpy_of(std::move(weight));
  weights["lo"] = numpy_of(std::move(lo));
  weights["hi"] = numpy_of(std::move(hi));
  weights["opt_min"] = numpy_of(std::move(opt_min));
  weights["opt_max"] = numpy_of(std::move(opt_max));
  out["weights"] = weights;

  py::dict fit;
  std::vector<std::string> fit_sink, fit_metric, fit_method;
  std::vector<double> objective, ks_d, kuiper_v, likeness, similarity, r2, cvm,
      n_sink, trial_counts, kept, gap, self_median, self_p95;
  py::list model_rows;
  for (const statistics::UnmixFit& f : result.fits) {
    fit_sink.push_back(f.sink);
    // The enums go back as the library's words, not as numbers.
    fit_metric.push_back(statistics::unmix_metric_name(f.metric));
    fit_method.push_back(statistics::unmix_method_name(f.method));
    objective.push_back(f.objective);
    ks_d.push_back(or_nan(f.ks_d));
    kuiper_v.push_back(or_nan(f.kuiper_v));
    likeness.push_back(f.likeness);
    similarity.push_back(f.similarity);
    r2.push_back(f.r2);
    cvm.push_back(or_nan(f.cvm));
    // Counts share the float columns so that a missing one can be NaN: 500 becomes 500.0, exact
    // for any count up to 2^53.
    auto count = [](const std::optional<std::size_t>& v) {
      return v ? static_cast<double>(*v)
               : std::numeric_limits<double>::quiet_NaN();
    };
    n_sink.push_back(count(f.n_sink));
    trial_counts.push_back(count(f.trials));
    kept.push_back(count(f.kept));
    gap.push_back(or_nan(f.gap));
    self_median.push_back(or_nan(f.self_median));
    self_p95.push_back(or_nan(f.self_p95));
    // One tuple of three float32 arrays for each fit, in the order of the fit rows. Without models
    // the list stays empty, but its key is still in the result.
    if (models) {
      std::vector<float> x, density, cumulative;
      for (const engine::ProfileRow& row : f.model) {
        x.push_back(row.x);
        density.push_back(row.density);
        cumulative.push_back(row.cumulative_percent);
      }
      model_rows.append(py::make_tuple(numpy_of(std::move(x)),
                                       numpy_of(std::move(density)),
                                       numpy_of(std::move(cumulative))));
    }
  }
  fit["sink"] = fit_sink;
  fit["metric"] = fit_metric;
  fit["method"] = fit_method;
  fit["objective"] = numpy_of(std::move(objective));
  fit["ks_d"] = numpy_of(std::move(ks_d));
  fit["kuiper_v"] = numpy_of(std::move(kuiper_v));
  fit["likeness"] = numpy_of(std::move(likeness));
  fit["similarity"] = numpy_of(std::move(similarity));
  fit["r2"] = numpy_of(std::move(r2));
  fit["cvm"] = numpy_of(std::move(cvm));
  fit["n_sink"] = numpy_of(std::move(n_sink));
  fit["trials"] = numpy_of(std::move(trial_counts));
  fit["kept"] = numpy_of(std::move(kept));
  fit["gap"] = numpy_of(std::move(gap));
  fit["self_median"] = numpy_of(std::move(self_median));
  fit["self_p95"] = numpy_of(std::move(self_p95));
  out["fit"] = fit;
  out["models"] = model_rows;
  py::list notes;
  for (const suite::Note& note : result.notes) notes.append(note.text);
  out["notes"] = notes;
  return out;
}

// Same stages as unmix: samples converted first, profiles read and the library run inside
// run_released, then the dict built.
py::dict endmembers(const std::vector<ProfileItem>& sinks,
                    const std::vector<SampleItem>& samples,
                    std::size_t first_rank, std::size_t last_rank,
                    std::size_t starts, uint64_t seed) {
  statistics::EndmemberRequest request;
  request.options.first_rank = first_rank;
  request.options.last_rank = last_rank;
  request.options.starts = starts;
  request.options.seed = seed;
  for (const SampleItem& s : samples) request.samples.push_back(sample_of(s));
  statistics::EndmemberResult result;
  run_released([&] {
    for (const ProfileItem& p : sinks) request.sinks.push_back(profile_of(p));
    result = statistics::endmembers(request);
  });
  py::dict out;
  std::vector<std::string> sink;
  std::vector<double> endmember, weight;
  for (const statistics::EndmemberWeight& w : result.weights) {
    sink.push_back(w.sink);
    // The index is stored as a double so that it goes out as a float array like the weights beside
    // it.
    endmember.push_back(static_cast<double>(w.endmember));
    weight.push_back(w.weight);
  }
  py::dict weights;
  weights["sink"] = sink;
  weights["endmember"] = numpy_of(std::move(endmember));
  weights["weight"] = numpy_of(std::move(weight));
  out["weights"] = weights;
  std::vector<double> rank, residual, iterations, r2_mean, r2_min, v_mean,
      v_max;
  std::vector<bool> breakpoint;
  for (const statistics::EndmemberRank& k : result.ranks) {
    rank.push_back(static_cast<double>(k.rank));
    residual.push_back(k.residual);
    iterations.push_back(static_cast<double>(k.iterations));
    r2_mean.push_back(k.r2_mean);
    r2_min.push_back(k.r2_min);
    v_mean.push_back(k.v_mean);
    v_max.push_back(k.v_max);
    breakpoint.push_back(k.breakpoint);
  }
  py::dict ranks;
  ranks["rank"] = numpy_of(std::move(rank));
  ranks["residual"] = numpy_of(std::move(residual));
  ranks["iterations"] = numpy_of(std::move(iterations));
  ranks["r2_mean"] = numpy_of(std::move(r2_mean));
  ranks["r2_min"] = numpy_of(std::move(r2_min));
  ranks["v_mean"] = numpy_of(std::move(v_mean));
  ranks["v_max"] = numpy_of(std::move(v_max));
  // Left as a Python list of bools: std::vector<bool> packs its bits and has no array of bool to
  // hand over.
  ranks["breakpoint"] = breakpoint;
  out["ranks"] = ranks;
  py::list members;
  for (Eigen::Index j = 0; j < result.members.cols(); ++j) {
    // Copies column j as one contiguous run, which holds for column-major storage: with 4 rows,
    // column 1 is elements 4 to 7. A row-major matrix would mix columns here.
    std::vector<double> column(
        result.members.col(j).data(),
        result.members.col(j).data() + result.members.rows());
    members.append(numpy_of(std::move(column)));
  }
  out["members"] = members;
  py::list notes;
  for (const suite::Note& note : result.notes) notes.append(note.text);
  out["notes"] = notes;
  return out;
}

}  // namespace

// The py::arg names attach to parameters by position, so they must follow the order of the C++
// signatures. None has a default, so the Python caller has to supply every argument.
void bind_unmix(py::module_& m) {
  m.def("endmembers", &endmembers, py::arg("sinks"), py::arg("samples"),
        py::arg("first_rank"), py::arg("last_rank"), py::arg("starts"),
        py::arg("seed"));
  m.def("unmix", &unmix, py::arg("sources"), py::arg("sinks"),
        py::arg("source_samples"), py::arg("sink_samples"), py::arg("metric"),
        py::arg("ranges"), py::arg("models"), py::arg("method"),
        py::arg("trials"), py::arg("keep"), py::arg("summary"), py::arg("step"),
        py::arg("seed"), py::arg("bootstrap"), py::arg("resample"),
        py::arg("perturb"), py::arg("subsample"));
}

}  // namespace pymod
