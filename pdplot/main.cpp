#include <string>
#include <vector>

#include "figure/picture_render.h"
#include "plotting/command_line.h"
#include "plotting/series_setup.h"
#include "plotting/svg_plot.h"
#include "profiles/profile_file.h"
#include "writing/output_guard.h"
#include "writing/tool_run.h"

namespace {

void plot_files(const plotting::CommandLine& cl) {
  figure::PictureFormat format = figure::picture_format(cl.output, "pdplot");
  if (cl.dpi_given && format != figure::PictureFormat::Png) {
    throw plotting::Error("--dpi is for PNG pictures, and " + cl.output +
                          " is not one");
  }
  // Every file is read before anything is written: a bad input leaves an
  // earlier plot in place.
  std::vector<std::string> inputs = cl.files;
  std::vector<plotting::Series> series = plotting::load_series(cl, inputs);
  // The samples a profile was made of are kept too, whether read or not.
  writing::OutputGuard guard;
  for (const std::string& file : cl.files) guard.add_profile(file);
  for (const std::string& file : inputs) guard.add_input(file);
  guard.check_output(cl.output, "picture", "-o");
  std::string svg = plotting::render_svg(series, cl.settings);
  writing::write_tool_files(
      {{cl.output, figure::render_picture(svg, format, cl.settings.width,
                                          cl.settings.height, cl.dpi)}});
}

int run(const std::vector<std::string>& args) {
  plotting::CommandLine cl = plotting::parse_command_line(args);
  if (cl.help) {
    writing::write_standard_output(plotting::kUsage);
    return 0;
  }
  if (cl.version) {
    writing::write_standard_output(plotting::kVersion);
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
