// compare, peaks and map on profiles and samples as the package holds
// them: profile files read by the readers pdstats uses, profiles computed
// here as the file pdprofile writes of them reads back, KDEs as their
// files' text, samples as arrays; every name and label the caller's. The
// tables come back as columns, the notes as (subject, text), the pictures
// as SVG text.
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/src/calls.h"
#include "python/src/core.h"
#include "samples/named_inputs.h"
#include "statistics/compare.h"
#include "statistics/map.h"
#include "statistics/metric.h"
#include "statistics/parallel.h"
#include "statistics/peak_table.h"
#include "statistics/sample_source.h"
#include "suite/error.h"

namespace pymod {

namespace {

// A profile as Python names it: ("path", name or None, path),
// ("rows", name, label, float32 rows n x 3) or ("kde", name, label, the
// .kde file's text).
struct ProfileItem {
  std::string kind, name, label, text;
  bool named = false;
  std::vector<engine::ProfileRow> rows;
};

// A sample as Python names it: None, ("beside",) for the file beside a
// profile file, ("path", path, made), or ("pairs", label, values, errors
// or None, made); made: whether the profile was made of this very sample.
struct SampleItem {
  std::string kind, label;
  std::vector<float> value, error;
  bool values_only = false, made_it = false;
};

std::vector<ProfileItem> profile_items(const py::list& profiles) {
  std::vector<ProfileItem> items;
  for (const py::handle& entry : profiles) {
    auto t = entry.cast<py::tuple>();
    ProfileItem item;
    item.kind = t[0].cast<std::string>();
    item.named = !t[1].is_none();
    if (item.named) item.name = t[1].cast<std::string>();
    if (item.kind == "path") {
      item.text = t[2].cast<std::string>();
    } else {
      item.label = t[2].cast<std::string>();
      if (item.kind == "rows") {
        item.rows = profile_rows_of(t[3]);
      } else {
        item.text = t[3].cast<std::string>();
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::vector<std::optional<SampleItem>>> sample_items(
    const std::optional<py::list>& samples, std::size_t profiles) {
  if (!samples) return std::nullopt;
  check_one_sample_each(samples->size(), profiles);
  std::vector<std::optional<SampleItem>> items;
  for (const py::handle& entry : *samples) {
    if (entry.is_none()) {
      items.emplace_back();
      continue;
    }
    auto t = entry.cast<py::tuple>();
    SampleItem item;
    item.kind = t[0].cast<std::string>();
    if (item.kind == "path") {
      item.label = t[1].cast<std::string>();
      item.made_it = t[2].cast<bool>();
    } else if (item.kind == "pairs") {
      item.label = t[1].cast<std::string>();
      item.value = vector_of(Column(t[2].cast<py::array>(), "values"));
      item.values_only = t[3].is_none();
      if (!item.values_only)
        item.error = vector_of(Column(t[3].cast<py::array>(), "errors"));
      if (item.error.size() != item.value.size() && !item.values_only)
        throw py::value_error("values and errors: lengths differ");
      item.made_it = t[4].cast<bool>();
    }
    items.emplace_back(std::move(item));
  }
  return items;
}

// The inputs read: the files by pdstats' readers, each profile made in
// memory read back from the text pdprofile writes of it. Profile files
// given without a name are named as pdstats names them.
statistics::ProfileInputs read_inputs(
    std::vector<ProfileItem>& profiles,
    std::optional<std::vector<std::optional<SampleItem>>>& samples,
    const char* left_out) {
  std::vector<std::string> unnamed;
  for (const ProfileItem& p : profiles)
    if (p.kind == "path" && !p.named) unnamed.push_back(p.text);
  std::vector<std::string> names = profiles::distinct_names(unnamed);
  statistics::ProfileInputs in;
  std::size_t next_unnamed = 0;
  for (ProfileItem& p : profiles) {
    if (p.kind == "path") {
      if (!p.named) p.name = names[next_unnamed++];
      in.kinds.push_back(profiles::profile_kind(p.text));
    } else {
      in.kinds.push_back(p.kind == "rows" ? profiles::ProfileKind::Prob
                                          : profiles::ProfileKind::Kde);
    }
  }
  // Every profile on every core; the failure told is the first in the
  // profiles' order.
  in.profiles.resize(profiles.size());
  statistics::parallel_for(profiles.size(), [&](std::size_t i) {
    ProfileItem& p = profiles[i];
    if (p.kind == "path") {
      in.profiles[i] = samples::read_named_profile(p.text, p.name);
      if (p.named) in.profiles[i].label = p.name;
    } else if (p.kind == "rows") {
      in.profiles[i] = samples::profile_as_written(p.rows, p.name, p.label);
      std::vector<engine::ProfileRow>().swap(p.rows);
    } else {
      in.profiles[i] = samples::named_profile_of_text(p.text, p.name, p.label);
    }
    // The rows' texts are kept only for a sample to be checked against.
    const std::optional<SampleItem>* s = samples ? &(*samples)[i] : nullptr;
    if (!s || !*s || (*s)->made_it)
      std::string().swap(in.profiles[i].row_texts);
  });
  if (!samples) return in;
  for (std::size_t i = 0; i < samples->size(); ++i) {
    std::optional<SampleItem>& s = (*samples)[i];
    std::optional<samples::NamedSample> sample;
    bool made_it = false;
    if (s && s->kind == "pairs") {
      sample = samples::NamedSample{s->label, s->label, {}};
      sample->pairs.value = std::move(s->value);
      sample->pairs.error = std::move(s->error);
      sample->pairs.values_only = s->values_only;
      made_it = s->made_it;
    } else if (s) {
      std::string file = s->kind == "path"
                             ? s->label
                             : statistics::sample_file_of(profiles[i].text,
                                                          left_out, in.notes);
      if (!file.empty()) {
        sample = samples::NamedSample{file, file,
                                      statistics::read_sample_or_fail(file)};
        made_it = s->made_it;
      }
    }
    in.samples.push_back(std::move(sample));
    in.made_of_sample.push_back(made_it);
  }
  return in;
}

// A column of counts: whole numbers where every row has one, else floats
// with NaN where one has none, as a table's column reads back.
py::array counts(const std::vector<std::optional<double>>& cells) {
  bool whole = true;
  for (const auto& c : cells) whole = whole && c.has_value();
  if (whole) {
    std::vector<long long> v;
    v.reserve(cells.size());
    for (const auto& c : cells) v.push_back(static_cast<long long>(*c));
    return numpy_of(std::move(v));
  }
  std::vector<double> v;
  v.reserve(cells.size());
  for (const auto& c : cells) v.push_back(c ? *c : NAN);
  return numpy_of(std::move(v));
}

// Runs `analyse` on the inputs read, without the interpreter lock.
template <class Request, class Result>
Result run_on(const py::list& profiles, const std::optional<py::list>& samples,
              const char* left_out, Request request,
              Result (*analyse)(Request)) {
  std::vector<ProfileItem> p = profile_items(profiles);
  auto s = sample_items(samples, p.size());
  Result result;
  run_released([&] {
    UnitsHeld units;
    static_cast<statistics::ProfileInputs&>(request) =
        read_inputs(p, s, left_out);
    result = analyse(std::move(request));
  });
  return result;
}

// (names, columns by name, notes); with `matrix` the columns are the
// metric's matrix by rows.
py::tuple compare(const py::list& profiles,
                  const std::optional<py::list>& samples,
                  const std::optional<std::string>& matrix) {
  statistics::CompareRequest request;
  if (matrix)
    request.matrix = statistics::parse_metric("--matrix", *matrix, false);
  statistics::CompareResult r =
      run_on(profiles, samples, statistics::kCompareWithoutSample,
             std::move(request), &statistics::compare);
  py::dict columns;
  if (r.matrix_metric) {
    const auto n = static_cast<std::size_t>(r.matrix.rows());
    py::array_t<double> m({n, n});
    auto cells = m.mutable_unchecked<2>();
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        cells(static_cast<py::ssize_t>(i), static_cast<py::ssize_t>(j)) =
            r.matrix(static_cast<Eigen::Index>(i),
                     static_cast<Eigen::Index>(j));
    columns["matrix"] = m;
  } else {
    py::list a, b;
    std::vector<double> similarity, likeness, r2, mass_a, mass_b, ks_d, ks_p,
        kuiper_v, kuiper_p, w1, w2;
    std::vector<std::optional<double>> n_a, n_b;
    py::list ks_method, kuiper_method;
    for (const statistics::ComparePair& p : r.pairs) {
      a.append(r.names[p.a]);
      b.append(r.names[p.b]);
      similarity.push_back(p.similarity);
      likeness.push_back(p.likeness);
      r2.push_back(p.r2);
      mass_a.push_back(p.mass_a);
      mass_b.push_back(p.mass_b);
      if (!r.with_tests) continue;
      const auto& t = p.tests;
      n_a.push_back(t ? std::optional<double>(static_cast<double>(t->n_a))
                      : std::nullopt);
      n_b.push_back(t ? std::optional<double>(static_cast<double>(t->n_b))
                      : std::nullopt);
      ks_d.push_back(t ? t->ks.statistic : NAN);
      ks_p.push_back(t ? t->ks.p : NAN);
      ks_method.append(!t ? "" : t->ks.exact ? "exact" : "asymptotic");
      kuiper_v.push_back(t ? t->kuiper.statistic : NAN);
      kuiper_p.push_back(t ? t->kuiper.p : NAN);
      kuiper_method.append(!t ? "" : t->kuiper.exact ? "exact" : "asymptotic");
      w1.push_back(p.wasserstein ? p.wasserstein->w1 : NAN);
      w2.push_back(p.wasserstein ? p.wasserstein->w2 : NAN);
    }
    columns["a"] = a;
    columns["b"] = b;
    columns["similarity"] = numpy_of(std::move(similarity));
    columns["likeness"] = numpy_of(std::move(likeness));
    columns["r2"] = numpy_of(std::move(r2));
    columns["mass_a"] = numpy_of(std::move(mass_a));
    columns["mass_b"] = numpy_of(std::move(mass_b));
    if (r.with_tests) {
      columns["n_a"] = counts(n_a);
      columns["n_b"] = counts(n_b);
      columns["ks_d"] = numpy_of(std::move(ks_d));
      columns["ks_p"] = numpy_of(std::move(ks_p));
      columns["ks_p_method"] = ks_method;
      columns["kuiper_v"] = numpy_of(std::move(kuiper_v));
      columns["kuiper_p"] = numpy_of(std::move(kuiper_p));
      columns["kuiper_p_method"] = kuiper_method;
      columns["w1"] = numpy_of(std::move(w1));
      columns["w2"] = numpy_of(std::move(w2));
    }
  }
  return py::make_tuple(r.names, columns, notes_of(r.notes));
}

// Each option given as a number; min_pairs must be whole.
py::tuple peaks(const py::list& profiles,
                const std::optional<py::list>& samples,
                std::optional<double> min_height,
                std::optional<double> min_prominence,
                std::optional<double> min_gap,
                std::optional<double> min_pairs) {
  statistics::PeaksRequest request;
  if (min_height) request.options.min_height = *min_height;
  if (min_prominence) request.options.min_prominence = *min_prominence;
  if (min_gap) request.options.min_gap = *min_gap;
  if (min_pairs) {
    double n = *min_pairs;
    if (!(n >= 0 && n <= 1e9 && n == std::floor(n))) {
      py::object text = py::repr(py::float_(n));
      throw suite::Error("--min-pairs needs a whole number from 0 up, not \"" +
                         text.cast<std::string>() + "\"");
    }
    request.options.min_pairs = static_cast<int>(n);
  }
  statistics::PeaksResult r =
      run_on(profiles, samples, statistics::kPeaksWithoutSample,
             std::move(request), &statistics::find_peaks_table);
  py::list sample;
  std::vector<double> x, density, share;
  std::vector<std::optional<double>> pairs;
  for (const statistics::PeakRow& p : r.peaks) {
    sample.append(r.names[p.profile]);
    x.push_back(p.x);
    density.push_back(p.density);
    share.push_back(p.share);
    pairs.push_back(p.pairs ? std::optional<double>(*p.pairs) : std::nullopt);
  }
  py::dict columns;
  columns["sample"] = sample;
  columns["x"] = numpy_of(std::move(x));
  columns["density"] = numpy_of(std::move(density));
  columns["share"] = numpy_of(std::move(share));
  if (r.with_pairs) columns["pairs"] = counts(pairs);
  return py::make_tuple(r.names, columns, notes_of(r.notes));
}

// (names, columns, notes, map SVG, Shepard SVG); both pictures titled
// `title`, each y axis titled by its own where not empty.
py::tuple map(const py::list& profiles, const std::optional<py::list>& samples,
              const std::optional<std::string>& metric, bool nonmetric,
              bool shepard, const std::string& title,
              const std::string& map_ylabel,
              const std::string& shepard_ylabel) {
  statistics::MapRequest request;
  if (metric)
    request.metric = statistics::parse_metric("--metric", *metric, true);
  request.nonmetric = nonmetric;
  request.shepard = shepard;
  request.map_text = {title, map_ylabel};
  request.shepard_text = {title, shepard_ylabel};
  // Only the KS and W2 distances are made of the samples: no other looks for
  // them, though a list given must still be one a profile.
  if (samples) check_one_sample_each(samples->size(), profiles.size());
  std::optional<py::list> used =
      statistics::is_sample_metric(request.metric) ? samples : std::nullopt;
  statistics::MapResult r =
      run_on(profiles, used, nullptr, std::move(request), &statistics::map);
  py::list names;
  std::vector<double> x, y, stress;
  for (const statistics::MapPoint& p : r.points) {
    names.append(p.name);
    x.push_back(p.x);
    y.push_back(p.y);
    stress.push_back(r.stress);
  }
  py::dict columns;
  columns["sample"] = names;
  columns["x"] = numpy_of(std::move(x));
  columns["y"] = numpy_of(std::move(y));
  columns["stress"] = numpy_of(std::move(stress));
  return py::make_tuple(names, columns, notes_of(r.notes), r.svg,
                        r.shepard_svg);
}

}  // namespace

void bind_profile_verbs(py::module_& m) {
  m.def("compare", &compare, py::arg("profiles"), py::arg("samples"),
        py::arg("matrix"),
        "(names, columns, notes) of compare over profiles in memory.");
  m.def("peaks", &peaks, py::arg("profiles"), py::arg("samples"),
        py::arg("min_height"), py::arg("min_prominence"), py::arg("min_gap"),
        py::arg("min_pairs"),
        "(names, columns, notes) of peaks over profiles in memory.");
  m.def("map", &map, py::arg("profiles"), py::arg("samples"), py::arg("metric"),
        py::arg("nonmetric"), py::arg("shepard"), py::arg("title") = "",
        py::arg("map_ylabel") = "", py::arg("shepard_ylabel") = "",
        "(names, columns, notes, svg, shepard svg) of map over profiles in "
        "memory.");
}

}  // namespace pymod
