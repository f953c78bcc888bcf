// kde and mda of samples in memory and of sample files, called on the
// library as pdstats calls it: each sample handed over as its arrays (or
// read from its path by pdstats' own reader) under the caller's name, the
// typed result handed back as Python values. Nothing is written.
#include <pybind11/stl.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "python/src/calls.h"
#include "python/src/core.h"
#include "samples/kde.h"
#include "samples/kde_file.h"
#include "samples/named_inputs.h"
#include "samples/table_import.h"
#include "statistics/mda_request.h"
#include "statistics/mda_svg.h"
#include "statistics/sample_source.h"

namespace pymod {

namespace {

// One sample as Python hands it over: (name or None, path or None, values,
// errors or None, grain names or None); a path is read, the arrays taken
// as the floats pdprofile reads back from the sample file of them.
using SampleItem =
    std::tuple<std::optional<std::string>, std::optional<std::string>,
               std::optional<py::array>, std::optional<py::array>,
               std::optional<std::vector<std::string>>>;

// The pairs of arrays as the sample file written of them reads back: the
// same floats, one grain a line (after the first line of a values-only
// sample).
samples::SamplePairs pairs_of(
    const py::array& values, const std::optional<py::array>& errors,
    const std::optional<std::vector<std::string>>& names) {
  samples::SamplePairs pairs;
  Column v(values, "values");
  pairs.value = vector_of(v);
  if (errors) {
    Column e(*errors, "errors");
    if (e.size() != v.size()) throw py::value_error("lengths differ");
    pairs.error = vector_of(e);
  } else {
    pairs.values_only = true;
  }
  int64_t first = pairs.values_only ? 2 : 1;
  pairs.line.resize(pairs.value.size());
  for (std::size_t i = 0; i < pairs.line.size(); ++i)
    pairs.line[i] = first + static_cast<int64_t>(i);
  if (names) {
    if (names->size() != v.size()) throw py::value_error("labels: one a value");
    // As the file keeps them: on their line, and none where no grain has
    // a name.
    bool any = false;
    for (const std::string& name : *names) any = any || !name.empty();
    if (any) {
      pairs.label = *names;
      for (std::string& name : pairs.label) {
        for (char& c : name) {
          if (c == '\n' || c == '\r' || c == '\0') c = '_';
        }
      }
    }
  }
  return pairs;
}

// The samples with their names: the caller's, else a path's as pdstats
// names it, else "sample N"; in messages a path given alone by itself,
// every other sample by its name. Where the sample of a KDE is from the
// KDE beside it: a path's as pdstats tells it, an in-memory sample's by
// its name. Arrays are read here, with the interpreter's lock held.
struct Given {
  std::vector<samples::NamedSample> samples;
  std::vector<std::string> sample_files;
  std::vector<std::optional<std::string>> paths;  // read later
};

Given given_of(const std::vector<SampleItem>& items) {
  Given given;
  std::vector<std::string> unnamed;
  for (const SampleItem& item : items) {
    if (!std::get<0>(item) && std::get<1>(item))
      unnamed.push_back(*std::get<1>(item));
  }
  std::vector<std::string> shown = profiles::distinct_names(unnamed);
  std::size_t next_unnamed = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& [name, path, values, errors, names] = items[i];
    samples::NamedSample s;
    if (path) {
      s.name = name ? *name : shown[next_unnamed++];
      s.label = name ? *name : *path;
      given.sample_files.push_back(
          name ? *name : samples::sample_place(*path, *path + ".kde"));
    } else {
      s.name = name ? *name : "sample " + std::to_string(i + 1);
      s.label = s.name;
      s.pairs = pairs_of(*values, errors, names);
      given.sample_files.push_back(s.name);
    }
    given.paths.push_back(path);
    given.samples.push_back(std::move(s));
  }
  return given;
}

// The paths' samples read by pdstats' reader, one after the other.
void read_paths(Given& given, samples::GrainNames names) {
  for (std::size_t i = 0; i < given.samples.size(); ++i) {
    if (!given.paths[i]) continue;
    given.samples[i].pairs = statistics::read_sample_or_fail(
        *given.paths[i], samples::SampleKinds::PairsOrValues, names);
  }
}

// A float of a table as the table's text of it reads back, as the
// command's table does to a reader: the shortest text of the float.
double as_written(float v) {
  return std::strtod(samples::float_text(v).c_str(), nullptr);
}

py::object optional_number(const std::optional<double>& v) {
  return v ? py::object(py::float_(*v)) : py::object(py::none());
}

// ([(name, kde text, record text, x, density, cumulative)], [(sample,
// grains, outside, method, scale, bandwidth, root, least, greatest)],
// notes) of kde over the samples; `grid` is (kind "points" or "step",
// low, high, points, step), `method` "botev", "fixed" or "adaptive".
py::tuple kde_samples(
    const std::vector<SampleItem>& items,
    const std::tuple<std::string, double, double, std::size_t, double>& grid,
    const std::string& method, float bandwidth, bool same_bandwidth, bool log) {
  Given given = given_of(items);
  samples::KdeRequest request;
  const auto& [kind, low, high, points, step] = grid;
  request.grid.kind = kind == "step" ? samples::KdeGrid::Kind::Step
                                     : samples::KdeGrid::Kind::Points;
  request.grid.low = low;
  request.grid.high = high;
  request.grid.points = points;
  request.grid.step = step;
  request.options.method = method == "fixed"      ? samples::KdeMethod::Fixed
                           : method == "adaptive" ? samples::KdeMethod::Adaptive
                                                  : samples::KdeMethod::Botev;
  request.options.bandwidth = bandwidth;
  request.options.same_bandwidth = same_bandwidth;
  request.options.log = log;
  // The numbers handed back are the file's, read from its text.
  request.keep_rows = false;
  samples::KdeResult result;
  std::vector<profiles::Profile> read;
  run_released([&] {
    UnitsHeld units;
    // The grid is refused before any sample is read, as pdstats does.
    samples::kde_grid(request.grid);
    read_paths(given, samples::GrainNames::Skipped);
    request.samples = std::move(given.samples);
    request.sample_files = std::move(given.sample_files);
    result = samples::kde(request);
    // The numbers of each KDE as its file's text reads back, the KDEs side
    // by side.
    read.resize(result.kdes.size());
    engine::parallel_for(read.size(), [&](std::size_t i) {
      const samples::KdeOfSample& k = result.kdes[i];
      read[i] = samples::named_profile_of_text(k.text, k.name, k.name).profile;
    });
  });
  py::list kdes, table;
  for (std::size_t i = 0; i < result.kdes.size(); ++i) {
    samples::KdeOfSample& k = result.kdes[i];
    kdes.append(py::make_tuple(k.name, std::move(k.text), std::move(k.record),
                               numpy_of(std::move(read[i].x)),
                               numpy_of(std::move(read[i].density)),
                               numpy_of(std::move(read[i].cumulative))));
    const samples::KdeBandwidthRow& row = result.bandwidths[i];
    py::object root = py::str("");
    if (row.root) root = py::str(*row.root ? "yes" : "no");
    table.append(py::make_tuple(
        row.sample, row.grains, row.outside,
        samples::kde_method_name(row.method), row.log ? "log" : "linear",
        as_written(row.bandwidth), root, as_written(row.least_width),
        as_written(row.greatest_width)));
  }
  return py::make_tuple(kdes, table, notes_of(result.notes));
}

// ([(sample, method, age, se, lo, hi, mswd, n, lines, grains)], svg,
// height, notes) of mda over the samples; `methods` a comma list as
// --methods takes it, or None for all; the picture's title and age axis
// title as --title and --ylabel give them (None: the default).
py::tuple mda_samples(const std::vector<SampleItem>& items,
                      const std::optional<std::string>& methods, uint64_t seed,
                      bool picture, const std::string& title,
                      const std::optional<std::string>& ylabel) {
  Given given = given_of(items);
  statistics::MdaRequest request;
  if (methods) {
    request.options.methods =
        statistics::parse_mda_methods("--methods", *methods);
  }
  request.options.seed = seed;
  request.options.picture = picture;
  request.options.picture_text.title = title;
  if (ylabel) request.options.picture_text.ylabel = *ylabel;
  statistics::MdaReport report;
  run_released([&] {
    UnitsHeld units;
    read_paths(given, samples::GrainNames::Kept);
    request.samples = std::move(given.samples);
    report = statistics::mda(request);
  });
  py::list rows;
  for (const statistics::MdaRow& r : report.rows) {
    const char* method = statistics::mda_method_name(r.method);
    if (!r.found) {
      rows.append(py::make_tuple(r.sample, method, py::none(), py::none(),
                                 py::none(), py::none(), py::none(), py::none(),
                                 "", ""));
      continue;
    }
    rows.append(py::make_tuple(r.sample, method, r.age, optional_number(r.se),
                               optional_number(r.lo), optional_number(r.hi),
                               optional_number(r.mswd), r.lines.size(),
                               statistics::mda_lines_text(r.lines),
                               statistics::mda_grains_text(r.grains)));
  }
  return py::make_tuple(rows, report.svg, report.height,
                        notes_of(report.notes));
}

}  // namespace

void bind_kde_mda(py::module_& m) {
  m.def("kde_samples", &kde_samples, py::arg("samples"), py::arg("grid"),
        py::arg("method"), py::arg("bandwidth"), py::arg("same_bandwidth"),
        py::arg("log"),
        "([(name, kde text, record text, x, density, cumulative)], "
        "[bandwidth rows], [(subject, note)]) of kde over samples given as "
        "(name, path, values, errors, labels).");
  m.def("mda_samples", &mda_samples, py::arg("samples"), py::arg("methods"),
        py::arg("seed"), py::arg("picture"), py::arg("title") = "",
        py::arg("ylabel") = py::none(),
        "([rows], svg, height, [(subject, note)]) of mda over samples given "
        "as (name, path, values, errors, labels).");
}

}  // namespace pymod
