// pdplot's command line: the profile files, the output and the settings
// its options give, read once into one place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plotting/plot.h"
#include "profiles/peaks.h"

namespace pdplot {

struct CommandLine {
  std::vector<std::string> files;
  std::string output;  // the first file's name with ".svg" unless -o
  plotting::PlotSettings settings;
  std::vector<std::pair<std::string, std::string>> labels;  // NAME, TEXT
  std::vector<std::string> samples;  // sample files, in the files' order
  bool peaks = false;
  profiles::PeakOptions peak_options;  // the defaults pdstats peaks has
  std::string peak_option;             // the first one given, if any
  int dpi = plotting::kDefaultDpi;     // of a PNG picture
  bool dpi_given = false;
  bool height_given = false;
  bool linear_x = false;
  plotting::PrintSize size;  // of --size; none when its width is 0
  std::string size_text;     // as given
  double font_points = 0;
  bool help = false;
  bool version = false;
};

extern const char* const kUsage;
extern const char* const kVersion;  // "pdplot VERSION"

// Reads the arguments after the program name. Throws suite::Error for an
// unknown option, a missing or bad option value, or no file at all.
CommandLine parse_command_line(const std::vector<std::string>& args);

// "run1.prob" (or "run1.kde") -> "run1.svg"; a name without the ending keeps it
// and gets ".svg" appended ("run1" -> "run1.svg", "a.txt" -> "a.txt.svg").
std::string default_output_name(const std::string& input);

}  // namespace pdplot
