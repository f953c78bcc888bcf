/*
 * Turns pdplot's arguments into a CommandLine, or throws Error with a message for the user.
 * parse_command_line walks the arguments once, sorting files from options and giving each option
 * to its handler in kOptions, which takes its value through OptionArgs and so moves the shared
 * index forward. Single values are checked as they are read; what depends on several options, such
 * as the count of sample files or the height of a stacked picture, waits for finish.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "error.h"

namespace plot {

// The options described here are also listed in kOptions, except -h and --help, which
// parse_command_line handles itself; a change to one place needs the other.
const char* const kUsage =
    "Usage: pdplot [options] FILE.prob [FILE.prob ...]\n"
    "Plots probability density profiles as one picture: each file's density\n"
    "against x and its cumulative percentage on a right-hand 0-100 % axis.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT      where to write the plot: OUT.svg, OUT.png or\n"
    "                        OUT.pdf (default: the first file's name with\n"
    "                        .svg in place of .prob)\n"
    "  --title TEXT          a title above the plot\n"
    "  --xlabel TEXT         the x axis title (default x)\n"
    "  --ylabel TEXT         the density axis title (default Density)\n"
    "  --label NAME=TEXT     TEXT in the legend for the sample NAME\n"
    "                        (repeatable)\n"
    "  --xrange LOW:HIGH     show x from LOW to HIGH only\n"
    "  --stack               one panel a sample, one above the other\n"
    "  --samples FILE...     the sample files of the profiles, in their order\n"
    "                        (default: FILE.prob's FILE, when it exists)\n"
    "  --rug                 a tick under the curve for each measurement\n"
    "  --histogram WIDTH     a histogram of the measurements, bins WIDTH wide\n"
    "  --peaks               mark each curve's peaks with their x\n"
    "  --no-cumulative       draw the densities only\n"
    "  --width PIXELS        width of the picture (default 800)\n"
    "  --height PIXELS       height of the picture (default 500, more when\n"
    "                        stacked)\n"
    "  --dpi DOTS            resolution of a PNG picture (default 150)\n"
    "  -h, --help            show this text\n";

namespace {

constexpr int kMinSize = 200;
constexpr int kMaxSize = 20000;
constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 2400;

// A stacked picture is as tall as its panels need unless a height is given.
constexpr int kStackedPanel = 130;
constexpr int kStackedMargins = 100;

// from_chars takes no leading space or plus sign and stops at the first character that does not
// fit, so the end pointer is compared to refuse 800px; a number too large for int is refused
// through ec. value may have been changed even when the result is false.
bool whole_number(const std::string& text, int low, int high, int& value) {
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc{} &&
         ptr == text.data() + text.size() && value >= low && value <= high;
}

int parse_pixels(const std::string& option, const std::string& text) {
  int value = 0;
  if (!whole_number(text, kMinSize, kMaxSize, value)) {
    throw Error(option + " needs a whole number of pixels from " +
                std::to_string(kMinSize) + " to " + std::to_string(kMaxSize) +
                ", not \"" + text + "\"");
  }
  return value;
}

int parse_dpi(const std::string& option, const std::string& text) {
  int value = 0;
  if (!whole_number(text, kMinDpi, kMaxDpi, value)) {
    throw Error(option + " needs a whole number of dots per inch from " +
                std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
                ", not \"" + text + "\"");
  }
  return value;
}

// A finite number filling the whole text.
bool finite_number(std::string_view text, double& value) {
  // from_chars also reads inf and nan, which only the isfinite test turns away.
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc{} &&
         ptr == text.data() + text.size() && std::isfinite(value);
}

XRange parse_xrange(const std::string& option, const std::string& text) {
  // The colon after the first character: LOW may have a sign.
  std::size_t colon = text.find(':', 1);
  // The test for a missing colon must come first, since the substr positions rest on it. For -5:10
  // the colon is at 2, giving -5 and 10; 5:5 is refused, as is 1:2:3, whose second part is not
  // wholly a number.
  XRange r{0, 0};
  if (colon == std::string::npos ||
      !finite_number(std::string_view(text).substr(0, colon), r.low) ||
      !finite_number(std::string_view(text).substr(colon + 1), r.high) ||
      !(r.low < r.high)) {
    throw Error(option +
                " needs LOW:HIGH, two numbers with LOW below HIGH, "
                "not \"" +
                text + "\"");
  }
  return r;
}

double parse_bin_width(const std::string& option, const std::string& text) {
  double w = 0;
  if (!finite_number(text, w) || !(w > 0)) {
    throw Error(option + " needs a bin width above 0 in x units, not \"" +
                text + "\"");
  }
  return w;
}

std::pair<std::string, std::string> parse_label(const std::string& option,
                                                const std::string& text) {
  // Splits at the first equals sign, so A=x=y labels A as x=y; A= gives an empty text and =x is
  // refused.
  std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    throw Error(option + " needs NAME=TEXT, not \"" + text + "\"");
  }
  return {text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace

std::string default_output_name(const std::string& input) {
  const std::string ending = ".prob";
  std::size_t slash = input.find_last_of('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  // The size test keeps the subtraction from wrapping, and keeps a file called only .prob whole:
  // d/a.prob gives d/a.svg, d/.prob gives d/.prob.svg and a.txt gives a.txt.svg.
  if (input.size() > base + ending.size() &&
      input.compare(input.size() - ending.size(), ending.size(), ending) == 0) {
    return input.substr(0, input.size() - ending.size()) + ".svg";
  }
  return input + ".svg";
}

namespace {

// A single - counts as a file name; the bare -- counts as an option, which set_samples relies on.
bool is_option(const std::string& a) { return a.size() >= 2 && a[0] == '-'; }

// The option being read: "--name=value" or "--name value"; "-o" takes its
// value either way.
struct OptionArgs {
  const std::vector<std::string>& args;
  std::size_t& at;
  std::string name, value;
  bool inline_value = false;

  // Takes the next argument whatever it looks like, so --xrange -5:10 works. Each call without an
  // inline value uses up one argument, so a handler calls it once.
  std::string take() {
    if (inline_value) return value;
    if (at + 1 >= args.size()) throw Error(name + " needs a value");
    return args[++at];
  }
  void none() const {
    if (inline_value) throw Error(name + " takes no value");
  }
};

void set_output(CommandLine& cl, OptionArgs& o) {
  cl.output = o.take();
  // An empty output means none given to finish, so it cannot be accepted as a name.
  if (cl.output.empty()) throw Error(o.name + " needs a file name");
}

// Every following argument up to the next option, or the one after "=".
void set_samples(CommandLine& cl, OptionArgs& o) {
  if (o.inline_value) {
    cl.samples.push_back(o.value);
  } else {
    // Stops at -- too, which keeps sample names apart from profiles that follow: in --samples a b
    // -- p.prob, p.prob is a profile. A repeated option adds to the list.
    while (o.at + 1 < o.args.size() && !is_option(o.args[o.at + 1]))
      cl.samples.push_back(o.args[++o.at]);
  }
  if (cl.samples.empty() ||
      std::any_of(cl.samples.begin(), cl.samples.end(),
                  [](const std::string& f) { return f.empty(); })) {
    throw Error(o.name + " needs sample file names");
  }
}

using Handler = void (*)(CommandLine&, OptionArgs&);

// Names are matched whole, and a handler gets the name as typed, so set_output's message names -o
// or --output as the user wrote it.
const std::pair<std::string_view, Handler> kOptions[] = {
    {"-o", set_output},
    {"--output", set_output},
    {"--title",
     [](CommandLine& cl, OptionArgs& o) { cl.settings.title = o.take(); }},
    {"--xlabel",
     [](CommandLine& cl, OptionArgs& o) { cl.settings.xlabel = o.take(); }},
    {"--ylabel",
     [](CommandLine& cl, OptionArgs& o) { cl.settings.ylabel = o.take(); }},
    {"--label",
     [](CommandLine& cl, OptionArgs& o) {
       cl.labels.push_back(parse_label(o.name, o.take()));
     }},
    {"--xrange",
     [](CommandLine& cl, OptionArgs& o) {
       cl.settings.xrange = parse_xrange(o.name, o.take());
     }},
    {"--stack",
     [](CommandLine& cl, OptionArgs& o) {
       o.none();
       cl.settings.stack = true;
     }},
    {"--samples", set_samples},
    {"--rug",
     [](CommandLine& cl, OptionArgs& o) {
       o.none();
       cl.settings.rug = true;
     }},
    {"--histogram",
     [](CommandLine& cl, OptionArgs& o) {
       cl.settings.histogram_width = parse_bin_width(o.name, o.take());
     }},
    {"--peaks",
     [](CommandLine& cl, OptionArgs& o) {
       o.none();
       cl.peaks = true;
     }},
    {"--no-cumulative",
     [](CommandLine& cl, OptionArgs& o) {
       o.none();
       cl.settings.cumulative = false;
     }},
    {"--width",
     [](CommandLine& cl, OptionArgs& o) {
       cl.settings.width = parse_pixels(o.name, o.take());
     }},
    {"--height",
     [](CommandLine& cl, OptionArgs& o) {
       cl.settings.height = parse_pixels(o.name, o.take());
       cl.height_given = true;
     }},
    {"--dpi",
     [](CommandLine& cl, OptionArgs& o) {
       cl.dpi = parse_dpi(o.name, o.take());
       // Lets plot_files refuse the option for pictures other than PNG, even when the value equals
       // the default.
       cl.dpi_given = true;
     }},
};

// What follows from the options together, once all are read.
void finish(CommandLine& cl) {
  if (cl.files.empty()) {
    throw Error("no profile file given (see pdplot --help)");
  }
  if (!cl.samples.empty() && cl.samples.size() != cl.files.size()) {
    throw Error("--samples gives " + std::to_string(cl.samples.size()) +
                " sample files for " + std::to_string(cl.files.size()) +
                " profiles; give one for each, in their order");
  }
  if (cl.settings.stack && !cl.height_given) {
    // Capping the count first keeps the sum below within int: at most 100 + 130 * 20000 = 2600100.
    std::size_t panels = std::min<std::size_t>(cl.files.size(), kMaxSize);
    int wanted = kStackedMargins + kStackedPanel * static_cast<int>(panels);
    // The current height is the lower limit. With the default of 500, two files want 360 and get
    // 500, five get 750, and 200 want 26100 and get 20000.
    cl.settings.height = std::clamp(wanted, cl.settings.height, kMaxSize);
  }
  if (cl.output.empty()) cl.output = default_output_name(cl.files.front());
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || !is_option(arg)) {
      cl.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // i goes in by reference: a handler that takes a separate value leaves i on it, and the loop's
    // ++i then steps past it.
    OptionArgs o{args, i, arg, {}, false};
    // Only long options are split, at the first equals sign, so --label=A=x has the value A=x,
    // while -o=x stays whole and ends as an unknown option.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      o.name = arg.substr(0, arg.find('='));
      o.value = arg.substr(arg.find('=') + 1);
      o.inline_value = true;
    }
    // Handled outside the table because it ends the parse: later arguments are not looked at and
    // finish does not ask for a file, but an error in an earlier argument is still thrown.
    if (o.name == "-h" || o.name == "--help") {
      o.none();
      cl.help = true;
      return cl;
    }
    auto known = std::find_if(std::begin(kOptions), std::end(kOptions),
                              [&](const auto& e) { return e.first == o.name; });
    if (known == std::end(kOptions)) {
      throw Error("unknown option " + o.name + " (see pdplot --help)");
    }
    known->second(cl, o);
  }
  finish(cl);
  return cl;
}

}  // namespace plot
