#include "command_line.h"

#include <charconv>

#include "error.h"

namespace plot {

const char* const kUsage =
    "Usage: pdplot [options] FILE.prob [FILE.prob ...]\n"
    "Plots probability density profiles as one SVG: each file's density\n"
    "against x and its cumulative percentage on a right-hand 0-100 % axis.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.svg  where to write the plot (default: the first\n"
    "                        file's name with .svg in place of .prob)\n"
    "  --title TEXT          a title above the plot\n"
    "  --no-cumulative       draw the densities only\n"
    "  --width PIXELS        width of the picture (default 800)\n"
    "  --height PIXELS       height of the picture (default 500)\n"
    "  -h, --help            show this text\n";

namespace {

constexpr int kMinSize = 200;
constexpr int kMaxSize = 20000;

int parse_pixels(const std::string& option, const std::string& text) {
  int value = 0;
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() ||
      value < kMinSize || value > kMaxSize) {
    throw Error(option + " needs a whole number of pixels from " +
                std::to_string(kMinSize) + " to " + std::to_string(kMaxSize) +
                ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace

std::string default_output_name(const std::string& input) {
  const std::string ending = ".prob";
  std::size_t slash = input.find_last_of('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (input.size() > base + ending.size() &&
      input.compare(input.size() - ending.size(), ending.size(), ending) == 0) {
    return input.substr(0, input.size() - ending.size()) + ".svg";
  }
  return input + ".svg";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // "--name=value" or "--name value"; "-o" takes its value either way.
    std::string name = arg, value;
    bool inline_value = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      name = arg.substr(0, arg.find('='));
      value = arg.substr(arg.find('=') + 1);
      inline_value = true;
    }
    auto take_value = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= args.size()) throw Error(name + " needs a value");
      return args[++i];
    };
    auto no_value = [&] {
      if (inline_value) throw Error(name + " takes no value");
    };

    if (name == "-h" || name == "--help") {
      no_value();
      cl.help = true;
      return cl;
    } else if (name == "-o" || name == "--output") {
      cl.output = take_value();
      if (cl.output.empty()) throw Error(name + " needs a file name");
    } else if (name == "--title") {
      cl.settings.title = take_value();
    } else if (name == "--no-cumulative") {
      no_value();
      cl.settings.cumulative = false;
    } else if (name == "--width") {
      cl.settings.width = parse_pixels(name, take_value());
    } else if (name == "--height") {
      cl.settings.height = parse_pixels(name, take_value());
    } else {
      throw Error("unknown option " + name + " (see pdplot --help)");
    }
  }
  if (cl.files.empty()) {
    throw Error("no profile file given (see pdplot --help)");
  }
  if (cl.output.empty()) cl.output = default_output_name(cl.files.front());
  return cl;
}

}  // namespace plot
