#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "command_line.h"
#include "profile_file.h"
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

}  // namespace

int main(int argc, char** argv) {
  try {
    plot::CommandLine cl = plot::parse_command_line(
        std::vector<std::string>(argv + 1, argv + argc));
    if (cl.help) {
      std::fputs(plot::kUsage, stdout);
      return 0;
    }
    // Every file is read before anything is written: a bad input leaves an
    // earlier plot in place.
    std::vector<plot::Series> series;
    series.reserve(cl.files.size());
    for (const auto& file : cl.files)
      series.push_back(plot::series_of(profiles::read_profile(file)));
    profiles::write_file_atomically(cl.output,
                                    plot::render_svg(series, cl.settings));
    return 0;
  } catch (const std::bad_alloc&) {
    std::fputs("pdplot: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdplot: %s\n", one_line(e.what()).c_str());
  }
  return 1;
}
