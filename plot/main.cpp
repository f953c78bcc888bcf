#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "command_line.h"
#include "output_checks.h"
#include "picture_render.h"
#include "profile_file.h"
#include "series_setup.h"
#include "svg_plot.h"

namespace {

// Messages name files, and a file name may hold any byte: keep the message
// on one line.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return text;
}

void plot_files(const plot::CommandLine& cl) {
  plot::PictureFormat format = plot::picture_format(cl.output);
  if (cl.dpi_given && format != plot::PictureFormat::Png) {
    throw plot::Error("--dpi is for PNG pictures, and " + cl.output +
                      " is not one");
  }
  // Every file is read before anything is written: a bad input leaves an
  // earlier plot in place.
  std::vector<std::string> inputs = cl.files;
  std::vector<plot::Series> series = plot::load_series(cl, inputs);
  // The sample a profile was made of is kept too, whether read or not.
  for (const std::string& file : cl.files)
    inputs.push_back(profiles::sample_file_beside(file));
  plot::refuse_overwriting_inputs(cl.output, inputs);
  std::string svg = plot::render_svg(series, cl.settings);
  profiles::write_file_atomically(
      cl.output, plot::render_picture(svg, format, cl.settings.width,
                                      cl.settings.height, cl.dpi));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    plot::CommandLine cl = plot::parse_command_line(
        std::vector<std::string>(argv + 1, argv + argc));
    if (cl.help) {
      std::fputs(plot::kUsage, stdout);
      return 0;
    }
    plot_files(cl);
    return 0;
  } catch (const std::bad_alloc&) {
    std::fputs("pdplot: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdplot: %s\n", one_line(e.what()).c_str());
  }
  return 1;
}
