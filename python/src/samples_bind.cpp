// Samples: a sample file read by pdprofile's own reader, sample files
// written so that it reads back the same floats, and tables read by the
// reader of pdstats import.
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "profiles/profile_file.h"
#include "python/src/calls.h"
#include "python/src/core.h"
#include "python/src/stream_pump.h"
#include "samples/sample_file.h"
#include "samples/table_import.h"
#include "statistics/parallel.h"
#include "statistics/pool.h"
#include "statistics/sample_check.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"

namespace pymod {

namespace {

// (values, errors, lines, labels): errors None for a values-only sample,
// labels None where no grain has a name. A stream read on the main thread
// goes through a pump (stream_pump.h), and its reports name it as given.
// The reader's unit is its own, so calls on several threads read at once.
py::tuple read_sample(const std::string& path) {
  samples::SamplePairs pairs;
  auto read = [&](const std::string& from) {
    return samples::read_sample_file(from, samples::SampleKinds::PairsOrValues,
                                     samples::GrainNames::Kept);
  };
  std::unique_ptr<StreamPump> pump =
      on_main_thread() ? StreamPump::of(path) : nullptr;
  if (pump) {
    run_released(
        [&] {
          try {
            pairs = read(pump->reader_path());
          } catch (const samples::SampleReadError& e) {
            throw samples::SampleReadError(path, e.line(), e.finding(),
                                           e.diagnosis(), e.values_only());
          }
        },
        [&](bool stop) { return pump->step(stop); });
  } else {
    run_released([&] { pairs = read(path); });
  }
  py::object labels = py::none();
  if (pairs.labelled()) labels = py::cast(pairs.label);
  py::object errors = py::none();
  if (!pairs.values_only) errors = numpy_of(std::move(pairs.error));
  return py::make_tuple(numpy_of(std::move(pairs.value)), errors,
                        numpy_of(std::move(pairs.line)), labels);
}

// Throws a Python ValueError for a name kept for the suite's other files
// (".prob", ".kde", ".kde.settings"), in the words of every output's guard.
void check_sample_path(const std::string& path) {
  try {
    writing::OutputGuard().check_output(path, "sample", "path");
  } catch (const suite::Error& refused) {
    throw py::value_error(refused.what());
  }
}

// Values alone (errors None) are written values-only.
void write_sample(const std::string& path, const py::array& values,
                  const std::optional<py::array>& errors,
                  const std::optional<std::vector<std::string>>& labels) {
  check_sample_path(path);
  Column v(values, "values");
  samples::TableSample sample;
  if (errors) {
    Column e(*errors, "errors");
    if (v.size() != e.size()) throw py::value_error("lengths differ");
    sample.error = vector_of(e);
  } else if (v.size() == 0) {
    throw py::value_error("a values-only sample needs a value");
  }
  if (labels) {
    if (labels->size() != v.size())
      throw py::value_error("labels: one a value");
    for (const std::string& label : *labels) sample.add_grain(label);
  }
  sample.value = vector_of(v);
  run_released([&] {
    std::string text = samples::sample_file_text(sample);
    statistics::stop_point();
    writing::write_file_atomically(path, text);
  });
}

// The samples of a table, each as (name, values, errors, lines, left_out,
// labels, best), with the notes and the layout: errors None for values
// alone, best the counts of the best ages ((from68, from76, discordant,
// reverse)) or None where the table's best ages were not chosen by the
// reader. `content` is the table's text; none reads the file at `path`.
py::tuple read_table(const std::string& path,
                     const std::optional<std::string>& content,
                     const samples::TableOptions& options) {
  samples::TableRead read;
  run_released([&] {
    read = content ? samples::read_table(path, *content, options)
                   : samples::read_table_file(path, options);
  });
  py::list found;
  for (samples::TableSample& s : read.samples) {
    py::object labels = py::none();
    if (!s.grain_end.empty()) {
      std::vector<std::string_view> names;
      for (std::size_t i = 0; i < s.grain_end.size(); ++i)
        names.push_back(s.grain(i));
      labels = py::cast(names);
    }
    py::object errors = py::none();
    if (!s.values_only) errors = numpy_of(std::move(s.error));
    py::object best = py::none();
    if (read.best_ages) {
      best = py::make_tuple(s.best.from68, s.best.from76, s.best.discordant,
                            s.best.reverse);
    }
    found.append(py::make_tuple(s.name, numpy_of(std::move(s.value)), errors,
                                numpy_of(std::move(s.line)), s.left_out, labels,
                                best));
  }
  return py::make_tuple(found, read.notes, read.layout);
}

// The pool of samples given as (name, label, values, errors, lines,
// labels), each as a Sample holds it (lines or labels None where it has
// none): (values, errors, lines, labels) of the pooled sample.
py::tuple pool_samples(const py::list& parts, const std::string& name) {
  statistics::PoolRequest request;
  request.name = name;
  for (const py::handle& part : parts) {
    auto t = part.cast<py::tuple>();
    samples::NamedSample s;
    s.name = t[0].cast<std::string>();
    s.label = t[1].cast<std::string>();
    Column values(t[2].cast<py::array>(), "values");
    s.pairs.value = vector_of(values);
    if (t[3].is_none()) {
      s.pairs.values_only = true;
    } else {
      Column errors(t[3].cast<py::array>(), "errors");
      if (errors.size() != values.size())
        throw py::value_error(s.label + ": values and errors differ in length");
      s.pairs.error = vector_of(errors);
    }
    if (!t[4].is_none()) s.pairs.line = t[4].cast<std::vector<int64_t>>();
    if (!t[5].is_none()) {
      s.pairs.label = t[5].cast<std::vector<std::string>>();
      if (s.pairs.label.size() != values.size())
        throw py::value_error(s.label + ": labels: one a value");
    }
    request.samples.push_back(std::move(s));
  }
  statistics::PoolResult pooled;
  run_released([&] { pooled = statistics::pool_samples(request); });
  samples::SamplePairs& p = pooled.pooled.pairs;
  return py::make_tuple(numpy_of(std::move(p.value)),
                        numpy_of(std::move(p.error)),
                        numpy_of(std::move(p.line)), py::cast(p.label));
}

// check of one sample, its file at `label` or, where given, its bytes:
// (pairs, named, stopped, ranges or None, findings as (line, text, more,
// last line), import hint as (layout, samples, pairs, halved) or None,
// what it was made as or None, why it cannot be read or None, clean,
// sample size as (grains, fraction, confidence, miss_one, miss_some,
// largest_missed, grains_needed) or None). No sample size where fraction
// is None.
py::tuple check_sample(const std::string& label,
                       const std::optional<py::bytes>& content,
                       std::optional<double> fraction, double confidence) {
  statistics::CheckRequest request;
  request.samples.push_back({label, {}});
  if (content) request.samples[0].text = std::string(*content);
  request.sample_size.reset();
  if (fraction) request.sample_size = {*fraction, confidence};
  statistics::CheckResult result;
  run_released([&] { result = statistics::check_samples(request); });
  const statistics::SampleCheck& c = result.samples[0];
  py::object ranges = py::none();
  if (c.pairs > 0) {
    ranges = py::make_tuple(c.value_min, c.value_max, c.error_min, c.error_max);
  }
  py::list findings;
  for (const statistics::CheckFinding& f : c.findings)
    findings.append(py::make_tuple(f.line, f.text, f.more, f.last_line));
  py::object hint = py::none();
  if (c.import) {
    hint = py::make_tuple(c.import->layout, c.import->samples, c.import->pairs,
                          c.import->halved);
  }
  py::object made = py::none();
  if (!c.made_as.empty()) made = py::make_tuple(c.made_as, c.made_from);
  py::object unreadable = py::none();
  if (c.unreadable) unreadable = py::str(*c.unreadable);
  py::object size = py::none();
  if (const auto& z = c.sample_size) {
    size = py::make_tuple(z->grains, z->fraction, z->confidence, z->miss_one,
                          z->miss_some, z->largest_missed, z->grains_needed);
  }
  return py::make_tuple(c.pairs, c.named, c.stopped, ranges, findings, hint,
                        made, unreadable, c.clean(), size);
}

// The options as the library takes them, or a ValueError naming them by
// the package's keywords.
void check_table_options(const samples::TableOptions& options) {
  samples::TableOptionNames keywords;
  keywords.error_percent = "error_percent";
  keywords.error_value = "error";
  keywords.values_only = "values_only";
  keywords.best_age_cutoff = "best_age_cutoff";
  keywords.max_discordance = "max_discordance";
  keywords.max_reverse_discordance = "max_reverse_discordance";
  try {
    samples::check_table_options(options, keywords);
  } catch (const samples::TableOptionsError& refused) {
    throw py::value_error(refused.what());
  }
}

}  // namespace

void bind_samples(py::module_& m) {
  py::class_<samples::TableOptions>(m, "TableOptions")
      .def(py::init<>())
      .def_readwrite("sample_column", &samples::TableOptions::sample_column)
      .def_readwrite("value_column", &samples::TableOptions::value_column)
      .def_readwrite("error_column", &samples::TableOptions::error_column)
      .def_readwrite("sigmas", &samples::TableOptions::sigmas)
      .def_readwrite("error_percent", &samples::TableOptions::error_percent)
      .def_readwrite("error_value", &samples::TableOptions::error_value)
      .def_readwrite("values_only", &samples::TableOptions::values_only)
      .def_readwrite("age68_column", &samples::TableOptions::age68_column)
      .def_readwrite("age68_error_column",
                     &samples::TableOptions::age68_error_column)
      .def_readwrite("age76_column", &samples::TableOptions::age76_column)
      .def_readwrite("age76_error_column",
                     &samples::TableOptions::age76_error_column)
      .def_readwrite("best_age_cutoff", &samples::TableOptions::best_age_cutoff)
      .def_readwrite("max_discordance", &samples::TableOptions::max_discordance)
      .def_readwrite("max_reverse_discordance",
                     &samples::TableOptions::max_reverse_discordance)
      .def_readwrite("discordance_all",
                     &samples::TableOptions::discordance_all);
  m.def("check_sample", &check_sample, py::arg("label"), py::arg("content"),
        py::arg("fraction") = 0.05, py::arg("confidence") = 0.95,
        "pdstats check of one sample: its file, or its bytes; what its size "
        "can miss unless fraction is None.");
  m.def("pool_samples", &pool_samples, py::arg("parts"), py::arg("name"),
        "(values, errors, lines, labels) of the samples pooled, each grain "
        "named SAMPLE:NAME.");
  m.def("check_table_options", &check_table_options, py::arg("options"),
        "ValueError, naming the keywords, for options a table cannot be "
        "read by.");
  m.def("read_sample", &read_sample, py::arg("path"),
        "(values, errors, lines, labels), read as pdprofile reads them; "
        "errors None for a values-only sample, labels None without names.");
  m.def("check_sample_path", &check_sample_path, py::arg("path"),
        "ValueError unless a sample may be written under this name.");
  m.def("write_sample", &write_sample, py::arg("path"), py::arg("values"),
        py::arg("errors"), py::arg("labels") = py::none(),
        "A sample file pdprofile reads back as exactly these floats.");
  m.def("read_table", &read_table, py::arg("path"), py::arg("content"),
        py::arg("options"),
        "([(name, values, errors, lines, left_out, labels, best)], notes, "
        "layout); errors None for values alone, best (from68, from76, "
        "discordant, reverse) or None.");
}

}  // namespace pymod
