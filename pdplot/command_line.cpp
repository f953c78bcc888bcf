/*
 * Turns the argument list into one CommandLine. A table ties each option name to a small handler,
 * which checks the option's own value and stores it in the CommandLine that all handlers share.
 * Rules that involve several options, or the number of files, wait for finish, because options may
 * come in any order. Bad input is reported by throwing, so a CommandLine that is returned has
 * passed these checks, unless help or the version was asked for.
 */
#include "pdplot/command_line.h"

#include <algorithm>
#include <optional>

#include "profiles/profile_file.h"
#include "suite/arguments.h"
#include "suite/error.h"
#include "suite/options.h"
#include "suite/version.h"

namespace pdplot {

using suite::Error;

// The defaults in this text are typed by hand and not taken from the constants, so a changed
// default has to be changed here as well. PDPROFILE_DOC_DIR must expand to a string literal, since
// it is joined to its neighbours at compile time.
const char* const kUsage =
    "Usage: pdplot [options] FILE.prob [FILE.prob ...]\n"
    "Plots probability density profiles as one picture: each file's density\n"
    "against x and its cumulative percentage on a right-hand 0-100 % axis.\n"
    "Kernel density estimates of pdstats kde (FILE.kde) are plotted alike.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT      where to write the plot: OUT.svg, OUT.png or\n"
    "                        OUT.pdf (default: the first file's name with\n"
    "                        .svg in place of .prob or .kde)\n"
    "  --title TEXT          a title above the plot\n"
    "  --xlabel TEXT         the x axis title (default x)\n"
    "  --ylabel TEXT         the density axis title (default Density)\n"
    "  --label NAME=TEXT     TEXT in the legend for the sample NAME\n"
    "                        (repeatable)\n"
    "  --xrange LOW:HIGH     show x from LOW to HIGH only\n"
    "  --stack               one panel a sample, one above the other\n"
    "  --same-scale          stacked, one density scale for every panel\n"
    "  --log-x               x on a log axis (the default for a KDE of\n"
    "                        ln x, as pdstats kde makes with its log option)\n"
    "  --linear-x            x on a linear axis (refused for such a KDE)\n"
    "  --cumulative          each sample's empirical distribution function,\n"
    "                        as steps on the cumulative axis\n"
    "  --band PERCENT        with --cumulative, the "
    "Dvoretzky-Kiefer-Wolfowitz\n"
    "                        band of that confidence about each (e.g. 95)\n"
    "  --mark ks             with --cumulative and two samples, the gaps of\n"
    "                        their KS D and Kuiper V marked on the steps\n"
    "  --samples FILE...     the sample files of the profiles, in their order\n"
    "                        (default: FILE.prob's FILE, when it exists)\n"
    "  --rug                 a tick under the curve for each measurement\n"
    "  --histogram WIDTH     a histogram of the measurements, bins WIDTH wide\n"
    "  --peaks               mark each curve's peaks with their x, as\n"
    "                        pdstats peaks finds them (with the sample beside\n"
    "                        the profile, when there, for --min-pairs)\n"
    "  --min-height FRACTION peaks of the highest density (default 0.05)\n"
    "  --min-prominence FRACTION\n"
    "                        peaks rising this much of their density above\n"
    "                        the dip towards higher ground (default 0.05)\n"
    "  --min-gap X           peaks this far apart in x (default none)\n"
    "  --min-pairs N         peaks held by N pairs (value +- 2 errors), when\n"
    "                        the sample is there (default 3; 0: not read)\n"
    "  --no-cumulative       draw the densities only\n"
    "  --width PIXELS        width of the picture (default 800)\n"
    "  --height PIXELS       height of the picture (default 500, more when\n"
    "                        stacked)\n"
    "  --size W[xH]          the picture's size for print, with its unit:\n"
    "                        85mm, 170mmx120mm, 3.5in (or pixels, 800px)\n"
    "  --font-size POINTS    its text size as printed at that size (7pt;\n"
    "                        default 7pt at 85 mm, 8pt from 170 mm)\n"
    "  --dpi DOTS            resolution of a PNG picture (default 150)\n"
    "  -h, --help            show this text\n"
    "  --version             show pdplot's version\n"
    "\n"
    "More in man pdplot, and in README.md at the top of the sources,\n"
    "installed in " PDPROFILE_DOC_DIR "/ under the install prefix.\n";

// Joined at compile time, so PDPROFILE_VERSION must be a string literal too.
const char* const kVersion = "pdplot " PDPROFILE_VERSION "\n";

namespace {

// One pair of bounds serves both --width and --height.
constexpr int kMinSize = plotting::kSmallestPicture;
constexpr int kMaxSize = plotting::kLargestPicture;

plotting::XRange parse_xrange(const std::string& option,
                              const std::string& text) {
  suite::RangeValue range = suite::range_value(option, text);
  return {range.low, range.high};
}

double parse_bin_width(const std::string& text) {
  std::optional<double> w = suite::finite_number(text);
  // Written as "not above 0" so that zero, negative widths and a NaN are all refused by the one
  // test.
  if (!w || !(*w > 0)) {
    throw plotting::bin_width_refusal(text);
  }
  return *w;
}

// Splits at the first '=', so the text may hold more of them: "a=b=c" gives the name "a" and the
// text "b=c". "a=" is accepted with an empty text, while "=b" is refused for want of a name.
std::pair<std::string, std::string> parse_label(const std::string& option,
                                                const std::string& text) {
  std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    throw Error(option + " needs NAME=TEXT, not \"" + text + "\"");
  }
  return {text.substr(0, eq), text.substr(eq + 1)};
}

}  // namespace

std::string default_output_name(const std::string& input) {
  return profiles::without_profile_ending(input) + ".svg";
}

namespace {

using suite::Arguments;

// Assigns, so a later call replaces the name set by an earlier one.
void set_output(CommandLine& cl, Arguments& o) {
  cl.output = suite::file_name_value(o);
}

// Names are appended, so a second call adds to the list. Their number is not compared with the
// profiles here, because more profile files may still follow on the command line; finish does
// that.
void set_samples(CommandLine& cl, Arguments& o) {
  for (std::string& file : o.file_names())
    cl.samples.push_back(std::move(file));
  // An empty name among the others is refused as well as an empty list, so each entry that
  // read_request later picks by index names something.
  if (cl.samples.empty() ||
      std::any_of(cl.samples.begin(), cl.samples.end(),
                  [](const std::string& f) { return f.empty(); })) {
    throw Error(o.name() + " needs sample file names");
  }
}

// One handler serves the four --min- options; the name held by the arguments tells
// profiles::set_peak_option which one is meant.
void set_peak_option(CommandLine& cl, Arguments& o) {
  profiles::set_peak_option(cl.peak_options, o);
  // Only the first name is kept. finish quotes it when --peaks is absent, which cannot be known
  // yet at this point.
  if (cl.peak_option.empty()) cl.peak_option = o.name();
}

// An option of no value that turns a drawing setting on or off.
template <bool plotting::PlotSettings::*setting, bool on>
void set_switch(CommandLine& cl, Arguments& o) {
  // The member and its new value are template arguments, so each use in the table is an ordinary
  // function and needs no lambda of its own.
  o.no_value();
  cl.settings.*setting = on;
}

using Option = suite::Option<CommandLine>;
// pdplot has no subcommands, so each row of the table and the call to read_options carry this same
// mask.
constexpr unsigned kAll = suite::kEveryCommand;

// Each row holds the long name, the short one, the command mask and the handler. The help option
// has no row: read_options reports it through its return value. A new option needs a row here and
// its lines in kUsage.
const Option kOptions[] = {
    {"--output", "-o", kAll, set_output},
    {"--version", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       // Only noted here; main prints the version once parsing has returned.
       cl.version = true;
     }},
    {"--title", "", kAll,
     [](CommandLine& cl, Arguments& o) { cl.settings.title = o.value(); }},
    {"--xlabel", "", kAll,
     [](CommandLine& cl, Arguments& o) { cl.settings.xlabel = o.value(); }},
    {"--ylabel", "", kAll,
     [](CommandLine& cl, Arguments& o) { cl.settings.ylabel = o.value(); }},
    {"--label", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       // Pairs are kept in the order given, and a repeated name is not merged with the earlier
       // one.
       cl.labels.push_back(parse_label(o.name(), o.value()));
     }},
    {"--xrange", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.settings.xrange = parse_xrange(o.name(), o.value());
     }},
    {"--stack", "", kAll, set_switch<&plotting::PlotSettings::stack, true>},
    {"--same-scale", "", kAll,
     set_switch<&plotting::PlotSettings::same_scale, true>},
    {"--log-x", "", kAll, set_switch<&plotting::PlotSettings::log_x, true>},
    {"--cumulative", "", kAll, set_switch<&plotting::PlotSettings::edf, true>},
    {"--size", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       // The text as typed is kept beside the parsed size, and both are handed on to the plot
       // options.
       cl.size_text = o.value();
       cl.size = plotting::parse_print_size(o.name(), cl.size_text);
     }},
    {"--font-size", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.font_points = plotting::parse_font_points(o.name(), o.value());
     }},
    {"--mark", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       std::string what = o.value();
       // The match is exact, so "KS" is refused.
       if (what != "ks") {
         throw Error(o.name() +
                     " needs ks (the KS D and Kuiper V of two "
                     "samples' steps), not \"" +
                     what + "\"");
       }
       cl.settings.mark_ks = true;
     }},
    {"--band", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       std::string text = o.value();
       std::optional<double> band = suite::finite_number(text);
       // Both ends are excluded: 0 and 100 are refused, 99.9 is taken. The value stays a
       // percentage, so 95 is stored as 95 and not as 0.95.
       if (!band || !(*band > 0 && *band < 100))
         throw plotting::band_refusal(text);
       cl.settings.band = *band;
     }},
    {"--linear-x", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       // Kept apart from settings.log_x, which is left as it is, so both flags can be set at once
       // and are passed on together.
       cl.linear_x = true;
     }},
    {"--samples", "", kAll, set_samples},
    {"--rug", "", kAll, set_switch<&plotting::PlotSettings::rug, true>},
    {"--histogram", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.settings.histogram_width = parse_bin_width(o.value());
     }},
    {"--peaks", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.peaks = true;
     }},
    {"--min-height", "", kAll, set_peak_option},
    {"--min-prominence", "", kAll, set_peak_option},
    {"--min-gap", "", kAll, set_peak_option},
    {"--min-pairs", "", kAll, set_peak_option},
    {"--no-cumulative", "", kAll,
     set_switch<&plotting::PlotSettings::cumulative, false>},
    {"--width", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.settings.width =
           suite::whole_number_value(o, "pixels", kMinSize, kMaxSize);
     }},
    {"--height", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.settings.height =
           suite::whole_number_value(o, "pixels", kMinSize, kMaxSize);
       // finish overwrites the height, so this flag is what still tells a height the user asked
       // for from one that was worked out.
       cl.height_given = true;
     }},
    {"--dpi", "", kAll,
     [](CommandLine& cl, Arguments& o) {
       cl.dpi = suite::whole_number_value(
           o, "dots per inch", plotting::kLeastDpi, plotting::kMostDpi);
       // The number alone cannot show this, since the user may ask for the default value.
       // plot_files needs it to refuse --dpi for a picture that is not a PNG.
       cl.dpi_given = true;
     }},
};

// What follows from the options together, once all are read.
void finish(CommandLine& cl) {
  // Comes first because the default output name below is made from files.front(), which needs at
  // least one file.
  if (cl.files.empty()) {
    throw Error("no profile file given (see pdplot --help)");
  }
  // Either no sample files or exactly one for each profile: two samples for three profiles are
  // refused. read_request relies on this when it uses a profile's position as the index into the
  // samples.
  if (!cl.samples.empty() && cl.samples.size() != cl.files.size()) {
    throw Error("--samples gives " + std::to_string(cl.samples.size()) +
                " sample files for " + std::to_string(cl.files.size()) +
                " profiles; give one for each, in their order");
  }
  if (!cl.peak_option.empty() && !cl.peaks) {
    throw Error(cl.peak_option + " is for the peaks: give --peaks too");
  }
  // Stacking and the number of files bear on the height, so it is settled only when both are
  // known.
  cl.settings.height =
      plotting::picture_height(cl.settings, cl.height_given, cl.files.size());
  if (cl.output.empty()) cl.output = default_output_name(cl.files.front());
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  Arguments words(args);
  // Words that belong to no option are collected in cl.files.
  cl.help = suite::read_options(words, std::span<const Option>(kOptions), kAll,
                                "", "pdplot", cl, cl.files);
  // Returns before finish so that help and the version work without a profile file. The output
  // name and height are then not settled, and callers must look at these two flags first.
  if (cl.help || cl.version) return cl;
  finish(cl);
  return cl;
}

}  // namespace pdplot
