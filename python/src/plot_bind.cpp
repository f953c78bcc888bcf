// pdplot's picture of profiles and samples given as arrays, texts or
// paths: the paths read as pdplot reads them, the rest taken as they are,
// under the caller's names; and any SVG of the suite written as SVG, PNG
// or PDF, never over what it was drawn from.
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/profile_engine.h"
#include "figure/picture_render.h"
#include "plotting/plot.h"
#include "plotting/plot_files.h"
#include "profiles/profile_file.h"
#include "python/src/calls.h"
#include "python/src/core.h"
#include "statistics/parallel.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"

namespace pymod {

namespace {

// One profile as the caller gave it: a file, a computed profile's rows, or
// the text of a profile (a KDE's).
struct GivenProfile {
  enum class Kind { File, Rows, Text } kind = Kind::File;
  std::string name;   // empty for a file: its sample's name
  std::string label;  // a file's path; the caller's name otherwise
  std::string text;   // of Text
  std::vector<engine::ProfileRow> rows;
};

// One profile's sample as the caller gave it.
struct GivenSample {
  enum class Kind { None, Beside, File, Pairs } kind = Kind::None;
  std::string label;  // a file's path, or "sample N"
  std::vector<float> value, error;
  bool check = true;  // whether it is checked to have made its profile
};

// (kind, data, name): ("file", path, name or ""), ("rows", rows, name) or
// ("text", text, name).
GivenProfile given_profile(const py::handle& item) {
  auto t = item.cast<py::tuple>();
  auto kind = t[0].cast<std::string>();
  GivenProfile p;
  p.name = t[2].cast<std::string>();
  if (kind == "file") {
    p.label = t[1].cast<std::string>();
  } else if (kind == "rows") {
    p.kind = GivenProfile::Kind::Rows;
    p.rows = profile_rows_of(t[1]);
    p.label = p.name;
  } else {
    p.kind = GivenProfile::Kind::Text;
    p.text = t[1].cast<std::string>();
    p.label = p.name;
  }
  return p;
}

// None, ("beside",), ("file", path, check) or ("pairs", values, errors,
// label, check).
GivenSample given_sample(const py::handle& item) {
  GivenSample s;
  if (item.is_none()) return s;
  auto t = item.cast<py::tuple>();
  auto kind = t[0].cast<std::string>();
  if (kind == "beside") {
    s.kind = GivenSample::Kind::Beside;
  } else if (kind == "file") {
    s.kind = GivenSample::Kind::File;
    s.label = t[1].cast<std::string>();
    s.check = t[2].cast<bool>();
  } else {
    s.kind = GivenSample::Kind::Pairs;
    s.value = vector_of(Column(t[1].cast<py::array>(), "values"));
    s.error = vector_of(Column(t[2].cast<py::array>(), "errors"));
    if (s.value.size() != s.error.size()) {
      throw py::value_error("values and errors differ in length: " +
                            std::to_string(s.value.size()) + " and " +
                            std::to_string(s.error.size()));
    }
    s.label = t[3].cast<std::string>();
    s.check = t[4].cast<bool>();
  }
  return s;
}

// The profiles in memory, the files among them read and named as pdplot
// names them; made on the engine's threads (a failure is the first
// profile's that fails, as one after the other).
std::vector<samples::NamedProfile> named_profiles(
    std::vector<GivenProfile>& given) {
  std::vector<std::string> unnamed;
  for (const GivenProfile& p : given) {
    if (p.kind == GivenProfile::Kind::File && p.name.empty())
      unnamed.push_back(p.label);
  }
  std::vector<std::string> names = profiles::distinct_names(unnamed);
  std::size_t next = 0;
  for (GivenProfile& p : given) {
    if (p.kind == GivenProfile::Kind::File && p.name.empty())
      p.name = std::move(names[next++]);
  }
  std::vector<samples::NamedProfile> out(given.size());
  statistics::parallel_for(given.size(), [&](std::size_t k) {
    GivenProfile& p = given[k];
    switch (p.kind) {
      case GivenProfile::Kind::File:
        out[k] = samples::read_named_profile(p.label, std::move(p.name));
        break;
      case GivenProfile::Kind::Rows:
        out[k] = samples::profile_as_written(p.rows, p.name, p.label);
        break;
      case GivenProfile::Kind::Text:
        out[k] = samples::named_profile_of_text(p.text, p.name, p.label);
        break;
    }
  });
  return out;
}

std::optional<samples::NamedSample> named_sample(
    GivenSample& s, const samples::NamedProfile& profile,
    const plotting::PlotOptions& options, suite::Notes& notes) {
  switch (s.kind) {
    case GivenSample::Kind::None:
      return std::nullopt;
    case GivenSample::Kind::Beside:
      return plotting::sample_beside(profile, options, notes);
    case GivenSample::Kind::File:
      if (s.check) return plotting::given_sample(s.label, profile);
      return samples::NamedSample{profiles::sample_name(s.label), s.label,
                                  samples::read_sample_file(s.label)};
    case GivenSample::Kind::Pairs:
      break;
  }
  samples::NamedSample sample{s.label, s.label, {}};
  sample.pairs.value = std::move(s.value);
  sample.pairs.error = std::move(s.error);
  if (s.check) plotting::check_sample_made(sample, profile);
  return sample;
}

plotting::PlotOptions plot_options(
    const std::optional<std::string>& title,
    const std::optional<std::string>& xlabel,
    const std::optional<std::string>& ylabel,
    const std::optional<std::pair<double, double>>& xrange, bool stack,
    bool same_scale, const std::optional<bool>& log_x, bool edf,
    const std::optional<double>& band, bool mark_ks, bool rug,
    const std::optional<double>& histogram, bool peaks, bool cumulative,
    const std::optional<int>& width, const std::optional<int>& height) {
  plotting::PlotOptions o;
  plotting::PlotSettings& s = o.picture;
  if (title) s.title = *title;
  if (xlabel) s.xlabel = *xlabel;
  if (ylabel) s.ylabel = *ylabel;
  if (xrange) s.xrange = plotting::XRange{xrange->first, xrange->second};
  s.stack = stack;
  s.same_scale = same_scale;
  s.edf = edf;
  s.mark_ks = mark_ks;
  if (band) {
    // 0 is no band to the drawing, and no confidence to the caller.
    if (!(*band > 0)) throw plotting::band_refusal(std::to_string(*band));
    s.band = *band;
  }
  // None: pdplot's default, a log axis for a KDE of ln x only.
  if (log_x) {
    s.log_x = *log_x;
    o.linear_x = !*log_x;
  }
  s.rug = rug;
  if (histogram) {
    // 0 is no histogram to the drawing, and no bin width to the caller.
    if (*histogram == 0) throw plotting::bin_width_refusal("0");
    s.histogram_width = *histogram;
  }
  o.peaks = peaks;
  s.cumulative = cumulative;
  if (width) s.width = *width;
  if (height) s.height = *height;
  o.height_given = height.has_value();
  plotting::check_plot_options(o);
  return o;
}

int dpi_of(const std::optional<int>& dpi) {
  if (!dpi) return plotting::kDefaultDpi;
  if (*dpi < plotting::kLeastDpi || *dpi > plotting::kMostDpi) {
    throw suite::Error("--dpi needs a whole number of dots per inch from " +
                       std::to_string(plotting::kLeastDpi) + " to " +
                       std::to_string(plotting::kMostDpi) + ", not \"" +
                       std::to_string(*dpi) + "\"");
  }
  return *dpi;
}

// (svg, width, height, dpi, notes, samples read) of pdplot's picture of
// the profiles, each (kind, data, name), with their samples, one a profile.
py::tuple plot_profiles(
    const py::list& profiles, const py::list& samples,
    const std::optional<std::string>& title,
    const std::optional<std::string>& xlabel,
    const std::optional<std::string>& ylabel,
    const std::vector<std::pair<std::string, std::string>>& labels,
    const std::optional<std::pair<double, double>>& xrange, bool stack,
    bool same_scale, const std::optional<bool>& log_x, bool edf,
    const std::optional<double>& band, bool mark_ks, bool rug,
    const std::optional<double>& histogram, bool peaks, bool cumulative,
    const std::optional<int>& width, const std::optional<int>& height,
    const std::optional<int>& dpi, const std::optional<std::string>& size,
    const std::optional<std::string>& font_size) {
  check_one_sample_each(samples.size(), profiles.size());
  std::vector<GivenProfile> given;
  for (const py::handle& item : profiles) given.push_back(given_profile(item));
  std::vector<GivenSample> given_samples;
  for (const py::handle& item : samples)
    given_samples.push_back(given_sample(item));
  plotting::PlotRequest request;
  request.options = plot_options(title, xlabel, ylabel, xrange, stack,
                                 same_scale, log_x, edf, band, mark_ks, rug,
                                 histogram, peaks, cumulative, width, height);
  if (size) {
    request.options.size = plotting::parse_print_size("--size", *size);
    request.options.size_text = *size;
  }
  if (font_size) {
    request.options.font_points =
        plotting::parse_font_points("--font-size", *font_size);
  }
  int dots = dpi_of(dpi);
  plotting::PlotResult result;
  std::vector<std::string> read;
  run_released([&] {
    UnitsHeld units;
    request.profiles = named_profiles(given);
    plotting::apply_labels(request.profiles, labels);
    // Of the files only: a profile in memory has no record beside it.
    std::vector<samples::NamedProfile> files;
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (given[i].kind == GivenProfile::Kind::File) {
        files.push_back({{}, request.profiles[i].label, {}, {}, {}});
      }
    }
    request.log_estimates = plotting::log_estimates(files);
    suite::Notes notes;
    for (std::size_t i = 0; i < given_samples.size(); ++i) {
      request.samples.push_back(named_sample(
          given_samples[i], request.profiles[i], request.options, notes));
      if (request.samples.back() &&
          given_samples[i].kind != GivenSample::Kind::Pairs)
        read.push_back(request.samples.back()->label);
    }
    statistics::stop_point();
    result = plotting::plot(std::move(request));
    result.notes.insert(result.notes.begin(), notes.begin(), notes.end());
  });
  std::vector<std::string> notes;
  for (const suite::Note& note : result.notes) notes.push_back(note.text);
  return py::make_tuple(result.svg, result.width, result.height, dots, notes,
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
  m.def("plot_profiles", &plot_profiles, py::arg("profiles"),
        py::arg("samples"), py::arg("title"), py::arg("xlabel"),
        py::arg("ylabel"), py::arg("labels"), py::arg("xrange"),
        py::arg("stack"), py::arg("same_scale"), py::arg("log_x"),
        py::arg("edf"), py::arg("band"), py::arg("mark_ks"), py::arg("rug"),
        py::arg("histogram"), py::arg("peaks"), py::arg("cumulative"),
        py::arg("width"), py::arg("height"), py::arg("dpi"), py::arg("size"),
        py::arg("font_size"),
        "(svg, width, height, dpi, notes, samples read) of pdplot's "
        "picture of the profiles.");
  m.def("save_picture", &save_picture, py::arg("svg"), py::arg("width"),
        py::arg("height"), py::arg("dpi"), py::arg("path"),
        py::arg("profile_files"), py::arg("inputs"),
        "An SVG written as SVG, PNG or PDF by the path's ending.");
  m.def(
      "default_dpi", [] { return plotting::kDefaultDpi; },
      "pdplot's PNG resolution unless asked for another.");
}

}  // namespace pymod
