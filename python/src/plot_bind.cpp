// pdplot's picture: the options read by its own parser, the profiles and
// samples loaded as it loads them, the SVG it draws; and any SVG of the
// suite written as SVG, PNG or PDF, never over what it was drawn from.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "figure/picture_render.h"
#include "plotting/command_line.h"
#include "plotting/series_setup.h"
#include "plotting/svg_plot.h"
#include "python/src/calls.h"
#include "python/src/core.h"
#include "statistics/parallel.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"

namespace pymod {

namespace {

// (svg, width, height, dpi, samples read) of pdplot with `options` over
// `files`, with their `samples` where given. As for pdstats' verbs the
// parser counts stand-in names and the paths are set after.
py::tuple plot_svg(const std::vector<std::string>& options,
                   const std::vector<std::string>& files,
                   const std::optional<std::vector<std::string>>& samples) {
  plotting::CommandLine cl =
      plotting::parse_command_line(staged_arguments(options, files.size()));
  cl.files = files;
  if (samples) {
    check_one_sample_each(samples->size(), files.size());
    cl.samples = *samples;
  }
  std::string svg;
  std::vector<std::string> read;
  run_released([&] {
    UnitsHeld units;
    std::vector<plotting::Series> series = plotting::load_series(cl, read);
    statistics::stop_point();
    svg = plotting::render_svg(series, cl.settings);
  });
  return py::make_tuple(svg, cl.settings.width, cl.settings.height, cl.dpi,
                        read);
}

// The picture written to `path` in the format its ending names, after the
// checks every output of the suite has: never a .prob name, a profile, the
// sample beside one, or a file the picture was drawn from.
void save_picture(const std::string& svg, int width, int height, int dpi,
                  const std::string& path,
                  const std::vector<std::string>& profile_files,
                  const std::vector<std::string>& inputs) {
  run_released([&] {
    figure::PictureFormat format =
        figure::picture_format(path, "pdprofile Python package");
    writing::OutputGuard guard;
    for (const std::string& file : profile_files) guard.add_profile(file);
    for (const std::string& file : inputs) guard.add_input(file);
    guard.check_output(path, "picture", "path");
    std::string picture =
        figure::render_picture(svg, format, width, height, dpi);
    statistics::stop_point();
    writing::write_file_atomically(path, picture);
  });
}

}  // namespace

void bind_plot(py::module_& m) {
  m.def("plot_svg", &plot_svg, py::arg("options"), py::arg("files"),
        py::arg("samples"),
        "(svg, width, height, dpi, samples read) of pdplot's picture.");
  m.def("save_picture", &save_picture, py::arg("svg"), py::arg("width"),
        py::arg("height"), py::arg("dpi"), py::arg("path"),
        py::arg("profile_files"), py::arg("inputs"),
        "An SVG written as SVG, PNG or PDF by the path's ending.");
  m.def(
      "default_dpi", [] { return plotting::CommandLine{}.dpi; },
      "pdplot's PNG resolution unless asked for another.");
}

}  // namespace pymod
