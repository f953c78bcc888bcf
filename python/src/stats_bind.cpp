// pdstats' verbs as the command runs them: the options read by its own
// parser, the files and samples given as paths, the table it prints. New
// verbs are one more case in `run_verb`'s switch; the two-sample tests also
// stand alone for raw samples.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "python/src/calls.h"
#include "python/src/core.h"
#include "statistics/command_line.h"
#include "statistics/map_svg.h"
#include "statistics/mda_svg.h"
#include "statistics/two_sample.h"
#include "statistics/verbs.h"
#include "suite/error.h"

namespace pymod {

namespace {

// The command line of `verb` with `options` (words as the command takes
// them, "--min-height=0.1") over the profiles `files` and, where given,
// their `samples` ("" for none). Stand-in file names let the parser check
// the count; the real paths are set after, as given, so that no path is
// ever read as an option.
statistics::CommandLine command_line(
    const std::string& verb, const std::vector<std::string>& options,
    const std::vector<std::string>& files,
    const std::optional<std::vector<std::string>>& samples) {
  std::vector<std::string> args{verb};
  args.insert(args.end(), options.begin(), options.end());
  // The map's picture comes back as text; the parser wants a name for it.
  if (verb == "map") args.emplace_back("--output=map.svg");
  statistics::CommandLine cl =
      statistics::parse_command_line(staged_arguments(args, files.size()));
  cl.files = files;
  if (samples) {
    check_one_sample_each(samples->size(), files.size());
    cl.samples = *samples;
  }
  return cl;
}

// The CSV the verb prints; for map (its Shepard plot with --shepard) and
// mda (with --plot) also its picture as SVG, and the picture's height and
// the notes for mda.
py::tuple run_verb(const std::string& verb,
                   const std::vector<std::string>& options,
                   const std::vector<std::string>& files,
                   const std::optional<std::vector<std::string>>& samples) {
  statistics::CommandLine cl = command_line(verb, options, files, samples);
  std::string csv, svg;
  int height = 0;
  std::vector<std::string> notes;
  run_released([&] {
    UnitsHeld units;
    switch (cl.verb) {
      case statistics::Verb::Compare:
        csv = statistics::run_compare(cl);
        break;
      case statistics::Verb::Peaks:
        csv = statistics::run_peaks(cl);
        break;
      case statistics::Verb::Map: {
        statistics::MapOutput map = statistics::run_map(cl);
        csv = std::move(map.csv);
        // With --shepard the picture asked for is the Shepard plot.
        svg = std::move(cl.shepard_output.empty() ? map.svg : map.shepard_svg);
        break;
      }
      default:
        throw suite::Error(verb + " is not a table of profiles");
    }
  });
  return py::make_tuple(csv, svg, height, notes);
}

// Both tests of two raw samples, as compare computes them for a pair:
// (n_a, n_b, ks D, ks p, exact, Kuiper V, Kuiper p, exact).
py::tuple two_sample(const py::array& a, const py::array& b) {
  Column ca(a, "a"), cb(b, "b");
  statistics::TwoSampleResult r{};
  run_released([&] {
    r = statistics::two_sample_tests(statistics::sorted_values(vector_of(ca)),
                                     statistics::sorted_values(vector_of(cb)));
  });
  return py::make_tuple(r.n_a, r.n_b, r.ks.statistic, r.ks.p, r.ks.exact,
                        r.kuiper.statistic, r.kuiper.p, r.kuiper.exact);
}

}  // namespace

void bind_stats(py::module_& m) {
  m.def("run_verb", &run_verb, py::arg("verb"), py::arg("options"),
        py::arg("files"), py::arg("samples"),
        "(csv, svg, height, notes) of a pdstats verb over profile or "
        "sample files.");
  m.def("two_sample", &two_sample, py::arg("a"), py::arg("b"),
        "The KS and Kuiper tests of two samples' values.");
  m.attr("map_size") =
      py::make_tuple(statistics::kMapWidth, statistics::kMapHeight);
  m.attr("mda_width") = statistics::kMdaWidth;
}

}  // namespace pymod
