/*
 * Runs the tool from its arguments to the written picture. The arguments are parsed, profiles and
 * samples are gathered into one request, the output name is checked against the inputs, and the
 * picture is drawn in memory. Writing comes last, so a failure in an earlier step throws before
 * the output is touched.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "figure/picture_render.h"
#include "pdplot/command_line.h"
#include "plotting/plot.h"
#include "plotting/plot_files.h"
#include "writing/output_guard.h"
#include "writing/tool_run.h"

namespace {

// Copies the settings field by field, so a new field of CommandLine that the plot needs has to be
// added here too. Labels, sample names and the output are used elsewhere.
plotting::PlotOptions options_of(const pdplot::CommandLine& cl) {
  plotting::PlotOptions options;
  options.picture = cl.settings;
  options.height_given = cl.height_given;
  options.peaks = cl.peaks;
  options.peak_options = cl.peak_options;
  options.linear_x = cl.linear_x;
  options.size = cl.size;
  options.size_text = cl.size_text;
  options.font_points = cl.font_points;
  return options;
}

// The profiles and their samples, as the command line names them; each
// note said on standard error as soon as it is found.
plotting::PlotRequest read_request(const pdplot::CommandLine& cl) {
  plotting::PlotRequest request;
  request.options = options_of(cl);
  request.profiles = plotting::read_profile_files(cl.files);
  plotting::apply_labels(request.profiles, cl.labels);
  request.log_estimates = plotting::log_estimates(request.profiles);
  for (const samples::NamedProfile& profile : request.profiles) {
    // Each pass adds exactly one entry, so the number of samples so far is also the index of the
    // current profile. A pass that added none would pair later profiles with the wrong samples.
    std::size_t i = request.samples.size();
    if (!cl.samples.empty()) {
      request.samples.emplace_back(
          plotting::given_sample(cl.samples[i], profile));
      continue;
    }
    suite::Notes notes;
    request.samples.push_back(
        plotting::sample_beside(profile, request.options, notes));
    for (const suite::Note& note : notes)
      std::fprintf(stderr, "%s\n", note.text.c_str());
  }
  return request;
}

void plot_files(const pdplot::CommandLine& cl) {
  // The format comes from the output name alone, so an unsuitable --dpi is refused before any
  // profile is read.
  figure::PictureFormat format = figure::picture_format(cl.output, "pdplot");
  if (cl.dpi_given && format != figure::PictureFormat::Png) {
    throw plotting::Error("--dpi is for PNG pictures, and " + cl.output +
                          " is not one");
  }
  // Every file is read before anything is written: a bad input leaves an
  // earlier plot in place.
  plotting::PlotRequest request = read_request(cl);
  // The samples a profile was made of are kept too, whether read or not.
  writing::OutputGuard guard;
  for (const std::string& file : cl.files) guard.add_profile(file);
  for (const std::string& file : cl.files) guard.add_input(file);
  for (const auto& sample : request.samples) {
    // An entry may be empty when a profile has no sample; there is then no name to guard.
    if (sample) guard.add_input(sample->label);
  }
  // Has to follow the registrations above, which tell the guard which files to protect, and
  // precede the writing.
  guard.check_output(cl.output, "picture", "-o");
  // The request is moved from and must not be used after this call.
  plotting::PlotResult plot = plotting::plot(std::move(request));
  for (const suite::Note& note : plot.notes)
    std::fprintf(stderr, "%s\n", note.text.c_str());
  writing::write_tool_files(
      {{cl.output, figure::render_picture(plot.svg, format, plot.width,
                                          plot.height, cl.dpi)}});
}

int run(const std::vector<std::string>& args) {
  pdplot::CommandLine cl = pdplot::parse_command_line(args);
  // Help is looked at first, so it wins when both flags are set.
  if (cl.help) {
    writing::write_standard_output(pdplot::kUsage);
    return 0;
  }
  if (cl.version) {
    writing::write_standard_output(pdplot::kVersion);
    return 0;
  }
  plot_files(cl);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return writing::run_tool("pdplot", [&] { return run(args); });
}
