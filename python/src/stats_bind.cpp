// pdstats' verbs as the command runs them: the options read by its own
// parser, the files and samples given as paths, the table it prints. New
// verbs are one more name in `verb_text`'s switch; the two-sample tests
// also stand alone for raw samples.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "profiles/error.h"
#include "python/src/core.h"
#include "stats/command_line.h"
#include "stats/map_svg.h"
#include "stats/two_sample.h"
#include "stats/verbs.h"

namespace pymod {

namespace {

// The command line of `verb` with `options` (words as the command takes
// them, "--min-height=0.1") over the profiles `files` and, where given,
// their `samples` ("" for none). Stand-in file names let the parser check
// the count; the real paths are set after, as given, so that no path is
// ever read as an option.
stats::CommandLine command_line(
    const std::string& verb, const std::vector<std::string>& options,
    const std::vector<std::string>& files,
    const std::optional<std::vector<std::string>>& samples) {
  std::vector<std::string> args{verb};
  args.insert(args.end(), options.begin(), options.end());
  // The map's picture comes back as text; the parser wants a name for it.
  if (verb == "map") args.emplace_back("--output=map.svg");
  args.emplace_back("--");
  for (std::size_t i = 0; i < files.size(); ++i) {
    args.push_back("profile" + std::to_string(i + 1) + ".prob");
  }
  stats::CommandLine cl = stats::parse_command_line(args);
  cl.files = files;
  if (samples) {
    if (samples->size() != files.size()) {
      throw py::value_error("one sample for each profile, not " +
                            std::to_string(samples->size()) + " for " +
                            std::to_string(files.size()));
    }
    cl.samples = *samples;
  }
  return cl;
}

// The CSV the verb prints; for map also its picture as SVG.
py::tuple run_verb(const std::string& verb,
                   const std::vector<std::string>& options,
                   const std::vector<std::string>& files,
                   const std::optional<std::vector<std::string>>& samples) {
  stats::CommandLine cl = command_line(verb, options, files, samples);
  std::string csv, svg;
  {
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> units(record_lock());
    switch (cl.verb) {
      case stats::Verb::Compare:
        csv = stats::run_compare(cl);
        break;
      case stats::Verb::Peaks:
        csv = stats::run_peaks(cl);
        break;
      case stats::Verb::Map: {
        stats::MapOutput map = stats::run_map(cl);
        csv = std::move(map.csv);
        svg = std::move(map.svg);
        break;
      }
      default:
        throw profiles::Error(verb + " is not a table of profiles");
    }
  }
  return py::make_tuple(csv, svg);
}

// Both tests of two raw samples, as compare computes them for a pair:
// (n_a, n_b, ks D, ks p, exact, Kuiper V, Kuiper p, exact).
py::tuple two_sample(const py::array& a, const py::array& b) {
  Column ca(a, "a"), cb(b, "b");
  stats::TwoSampleResult r{};
  {
    py::gil_scoped_release free;
    r = stats::two_sample_tests(stats::sorted_values(vector_of(ca)),
                                stats::sorted_values(vector_of(cb)));
  }
  return py::make_tuple(r.n_a, r.n_b, r.ks.statistic, r.ks.p, r.ks.exact,
                        r.kuiper.statistic, r.kuiper.p, r.kuiper.exact);
}

}  // namespace

void bind_stats(py::module_& m) {
  m.def("run_verb", &run_verb, py::arg("verb"), py::arg("options"),
        py::arg("files"), py::arg("samples"),
        "(csv, svg) of a pdstats verb over profile files.");
  m.def("two_sample", &two_sample, py::arg("a"), py::arg("b"),
        "The KS and Kuiper tests of two samples' values.");
  m.attr("map_size") = py::make_tuple(stats::kMapWidth, stats::kMapHeight);
}

}  // namespace pymod
