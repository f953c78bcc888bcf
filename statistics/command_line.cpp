/*
 * Turns the words after the program's name into one CommandLine, or throws suite::Error with a
 * message for the user. The first word picks the verb; the table of options then drives
 * suite::read_options, which gets the verb's bit and fills the fields and the list of files. Each
 * option's action checks its own value, while rules that join several options wait until all words
 * are read, so that the order of the options does not matter to them. The one exception is the
 * choice of a KDE method, which is compared with the earlier choices as each option comes in.
 */
#include "statistics/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "suite/arguments.h"
#include "suite/error.h"
#include "suite/options.h"
#include "suite/version.h"

namespace statistics {

// The text is written by hand and is not built from kOptions or parse_verb: a new command, option
// or default has to be entered here as well. PDPROFILE_DOC_DIR is joined to its neighbours by the
// compiler, so it must be defined as a quoted string literal.
const char* const kUsage =
    "Usage: pdstats check [options] SAMPLE...\n"
    "       pdstats compare [options] FILE.prob FILE.prob...\n"
    "       pdstats peaks [options] FILE.prob...\n"
    "       pdstats map [options] FILE.prob FILE.prob... -o MAP.svg\n"
    "       pdstats import [options] TABLE.csv... [-d DIR]\n"
    "       pdstats mda [options] SAMPLE...\n"
    "       pdstats kde [options] SAMPLE... --range LOW:HIGH\n"
    "       pdstats pool SAMPLE... -o GROUP\n"
    "\n"
    "check    what pdprofile reads from each sample file, and what would go\n"
    "         wrong; exit status 1 when anything is found\n"
    "compare  similarity, likeness and r2 of every pair of profiles, with the\n"
    "         Kolmogorov-Smirnov and Kuiper tests of their samples, as CSV\n"
    "peaks    the peaks of each profile, as CSV\n"
    "map      a multidimensional-scaling map of the samples: coordinates as\n"
    "         CSV, the picture as SVG, PNG or PDF\n"
    "import   one sample file a sample out of CSV tables (long, wide pairs\n"
    "         or one sample), and a table of what was written\n"
    "mda      maximum depositional ages of each sample by every method, as\n"
    "         CSV\n"
    "kde      a kernel density estimate of each sample, SAMPLE.kde, in the\n"
    "         profile's three columns, with its record SAMPLE.kde.settings;\n"
    "         each sample's bandwidth as CSV\n"
    "pool     one sample GROUP of the grains of all, each grain named after\n"
    "         its sample (SAMPLE:NAME); what went in as CSV\n"
    "\n"
    "Profiles must lie on one grid (profiled over the same xmin and xmax).\n"
    "A profile's sample is the file of its name without .prob (or .kde),\n"
    "when it exists, or for a KDE the file its record names. FILE.kde\n"
    "files are taken as profiles, but not together with FILE.prob files.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     write the table (map: the SVG) to FILE\n"
    "  --samples FILE...     the sample files of the profiles, in their order\n"
    "                        (words up to the next option or FILE.prob, or\n"
    "                        one comma list A,B,...; empty: none)\n"
    "  --no-samples          use no sample files\n"
    "  --matrix METRIC       compare: one square matrix of similarity,\n"
    "                        likeness, r2, ks, ks_p, kuiper or kuiper_p\n"
    "  --min-height FRACTION peaks: of the highest density (default 0.05)\n"
    "  --min-prominence FRACTION\n"
    "                        peaks: of its own density, the least rise above\n"
    "                        the dip towards higher ground (default 0.05)\n"
    "  --min-gap X           peaks: least distance apart in x (default none)\n"
    "  --min-pairs N         peaks: least pairs whose value +- 2 errors holds\n"
    "                        the peak, when the sample is there (default 3)\n"
    "  --metric METRIC       map: likeness (default), similarity, r2 or ks\n"
    "  --nonmetric           map: non-metric scaling (stress-1 by SMACOF)\n"
    "  --csv FILE            map: write the coordinates to FILE\n"
    "  -d, --dir DIR         import: where the sample files go (default .)\n"
    "  --force               import: sample files may replace existing ones\n"
    "                        (pool: GROUP may)\n"
    "  --sample-column NAME  import: the column of sample names\n"
    "  --value-column NAME   import: the column of values (ages)\n"
    "  --error-column NAME   import: the column of errors\n"
    "  --one-sigma, --two-sigma\n"
    "                        import: what the errors are (2 sigma is halved)\n"
    "  --error-percent P     import: values alone get errors of P %\n"
    "  --error VALUE         import: values alone get the error VALUE\n"
    "  --values-only         import: sample files of the values alone (for\n"
    "                        a KDE), without errors\n"
    "  --best-age-cutoff AGE import: the 206Pb/238U age below AGE, the\n"
    "                        207Pb/206Pb age above, each with its error\n"
    "  --age68 NAME, --age68-error NAME, --age76 NAME, --age76-error NAME\n"
    "                        import: the U-Pb age columns, where their\n"
    "                        headers do not tell them\n"
    "  --max-discordance P   import: leave out grains more than P %\n"
    "                        discordant, d = (1 - t68/t76) * 100 (and more\n"
    "                        than P % reverse, unless given below)\n"
    "  --max-reverse-discordance P\n"
    "                        import: leave out grains with d below -P %\n"
    "  --discordance-all     import: judge every grain's discordance, not\n"
    "                        only those of 207Pb/206Pb best ages\n"
    "  --fraction F          check: the share of the grains a population\n"
    "                        holds in the sample size line (default 0.05)\n"
    "  --confidence C        check: the sample size line's confidence\n"
    "                        (default 0.95)\n"
    "  --no-sample-size      check: no sample size line\n"
    "  --methods LIST        mda: the methods, a comma list of YSG, YC1s2,\n"
    "                        YC2s3, Y3Za, Y3Zo, YSP, YPP, tau, YDZ, MLA\n"
    "                        (default: all, in that order)\n"
    "  --seed N              mda: the seed of YDZ's draws (default 1)\n"
    "  --plot FILE           mda: draw the youngest grains and the ages as\n"
    "                        SVG, PNG or PDF\n"
    "  --shepard FILE        map: draw the Shepard plot (dissimilarity "
    "against\n"
    "                        distance on the map, and the fit) to FILE (SVG,\n"
    "                        PNG or PDF by its ending)\n"
    "  --range LOW:HIGH      kde: the grid's range, LOW and HIGH included\n"
    "  --points N            kde: N points over the range (default 16384)\n"
    "  --step S              kde: points LOW + i*S up to HIGH\n"
    "  --grid-of FILE        kde: the grid of a profile (.prob) or KDE\n"
    "  --botev               kde: Botev's bandwidth of each sample (default)\n"
    "  --bandwidth H         kde: one fixed bandwidth H, in x units\n"
    "  --adaptive            kde: Abramson's widths on a Botev pilot\n"
    "  --same-bandwidth      kde: one bandwidth for all samples (the median\n"
    "                        of their own)\n"
    "  --log                 kde: the estimate of ln x, turned back to x\n"
    "  -d, --dir DIR         kde: write the files into DIR\n"
    "  -h, --help            show this text\n"
    "  --version             show pdstats' version (before any command)\n"
    "\n"
    "More in man pdstats, and in README.md at the top of the sources,\n"
    "installed in " PDPROFILE_DOC_DIR "/ under the install prefix.\n";

const char* const kVersion = "pdstats " PDPROFILE_VERSION "\n";

namespace {

using suite::Error;

// The option's name is passed in only for the message. The test is written as !(value > 0), so
// zero is refused along with negative numbers: "0.05" passes, "0" and "-1" do not. There is no
// upper limit here; a caller that needs one must test for it.
double parse_positive(const std::string& option, const std::string& text) {
  std::optional<double> value = suite::finite_number(text);
  if (!value || !(*value > 0)) {
    throw Error(option + " needs a number above 0, not \"" + text + "\"");
  }
  return *value;
}

// Methods named once each, in the order given.
std::vector<MdaMethod> parse_methods(const std::string& option,
                                     const std::string& text) {
  std::vector<MdaMethod> methods;
  for (const std::string& name : suite::split_list(text)) {
    std::optional<MdaMethod> method = mda_method_named(name);
    if (!method) {
      std::string message = option + " needs a comma list of ";
      for (MdaMethod m : all_mda_methods()) {
        // Every name but YSG gets a comma before it, which gives a proper list only while
        // all_mda_methods() has YSG in first place.
        if (m != MdaMethod::Ysg) message += ", ";
        message += mda_method_name(m);
      }
      message += ", not \"";
      message += name;
      message += '"';
      throw Error(message);
    }
    // A name given twice is an error and is not dropped silently. The comparison is between the
    // methods found, not the words typed, so two spellings of one method would count as a repeat
    // too.
    if (std::find(methods.begin(), methods.end(), *method) != methods.end()) {
      std::string message = option + " names ";
      message += name;
      message += " twice";
      throw Error(message);
    }
    methods.push_back(*method);
  }
  return methods;
}

uint64_t parse_seed(const std::string& option, const std::string& text) {
  uint64_t seed = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), seed);
  // from_chars stops at the first character that is no digit, so the end is compared with the end
  // of the text: "12x" leaves the x over and is refused. It skips no leading space and takes no
  // plus sign, and for an unsigned type no minus sign either. A number above UINT64_MAX sets ec,
  // so it is refused and does not wrap round.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw Error(option + " needs a whole number from 0 to " +
                std::to_string(UINT64_MAX) + ", not \"" + text + "\"");
  }
  return seed;
}

// Names must match exactly, in lower case and without abbreviation. The list in the message at the
// end is separate text and has to follow any change to the comparisons.
Verb parse_verb(const std::string& word) {
  if (word == "check") return Verb::Check;
  if (word == "compare") return Verb::Compare;
  if (word == "peaks") return Verb::Peaks;
  if (word == "map") return Verb::Map;
  if (word == "import") return Verb::Import;
  if (word == "mda") return Verb::Mda;
  if (word == "kde") return Verb::Kde;
  if (word == "pool") return Verb::Pool;
  throw Error("unknown command \"" + word +
              "\": use check, compare, peaks, map, import, mda, kde or pool "
              "(see pdstats --help)");
}

using suite::Arguments;

// Which commands take an option: one bit a verb, in Verb's order.
constexpr unsigned bit(Verb verb) { return 1u << static_cast<unsigned>(verb); }
// The other masks are made with bit(), which shifts 1 by the verb's number: a verb numbered 2 has
// the mask 4. The numbers must therefore stay below the count of bits in an unsigned.
constexpr unsigned kEvery = suite::kEveryCommand;
constexpr unsigned kWithProfiles =
    bit(Verb::Compare) | bit(Verb::Peaks) | bit(Verb::Map);

using Option = suite::Option<CommandLine>;

// LOW:HIGH, two finite numbers, LOW below HIGH.
void parse_range(CommandLine& cl, const std::string& option,
                 const std::string& text) {
  suite::RangeValue range = suite::range_value(option, text);
  cl.kde_grid.low = range.low;
  cl.kde_grid.high = range.high;
  // A flag of its own is needed because no value of low or high can mean "not given": 0 is a
  // proper end of a range. check_kde reads it to demand a range and to decide whether low can be
  // tested.
  cl.kde_range = true;
}

// Refuses two different KDE methods in either order. Botev is also the default, so kde_method
// alone cannot tell whether it was asked for; kde_botev can. With --botev --adaptive the flag is
// set and the new method differs, so the first test throws. With --adaptive --botev the stored
// method is neither Botev nor the new one, so the second throws. The same method given again
// passes.
void set_method(CommandLine& cl, const std::string& option,
                samples::KdeMethod method) {
  bool botev = cl.kde_botev && method != samples::KdeMethod::Botev;
  if (botev ||
      (cl.kde_method != samples::KdeMethod::Botev && cl.kde_method != method)) {
    throw Error(option +
                " cannot go with another of --botev, --bandwidth and "
                "--adaptive");
  }
  cl.kde_method = method;
}

// Four rows of the table share this function. Nothing in the call says which of the four was met,
// so that has to come from the Arguments, which are handed on whole.
void set_peak_option(CommandLine& cl, Arguments& o) {
  profiles::set_peak_option(cl.peak_options, o);
}

// Each row holds the long name, the short name or "", the mask of the verbs that take the option,
// and the action that stores it. A field set by an option of one verb thus keeps its default under
// the others, and the checks after reading can rely on that. An option shared by two verbs, such
// as --dir, needs both bits in its mask.
const Option kOptions[] = {
    {"--output", "-o", kEvery,
     [](CommandLine& cl, Arguments& o) {
       cl.output = suite::file_name_value(o);
     }},
    {"--samples", "", kWithProfiles,
     [](CommandLine& cl, Arguments& o) {
       // The names are appended, not assigned, and their order is kept, because sample files
       // belong to the profiles by place. Their number is compared with that of the profiles once
       // all the words are read.
       for (std::string& file : o.file_names())
         cl.samples.push_back(std::move(file));
     }},
    {"--no-samples", "", kWithProfiles,
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.no_samples = true;
     }},
    {"--matrix", "", bit(Verb::Compare),
     [](CommandLine& cl, Arguments& o) {
       // The last argument separates the two users of parse_metric: false here, where the help
       // lists seven metrics, and true for map's --metric, where it lists four.
       cl.matrix = parse_metric(o.name(), o.value(), false);
     }},
    {"--min-height", "", bit(Verb::Peaks), set_peak_option},
    {"--min-prominence", "", bit(Verb::Peaks), set_peak_option},
    {"--min-gap", "", bit(Verb::Peaks), set_peak_option},
    {"--min-pairs", "", bit(Verb::Peaks), set_peak_option},
    {"--metric", "", bit(Verb::Map),
     [](CommandLine& cl, Arguments& o) {
       cl.map_metric = parse_metric(o.name(), o.value(), true);
     }},
    {"--nonmetric", "", bit(Verb::Map),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.nonmetric = true;
     }},
    {"--csv", "", bit(Verb::Map),
     [](CommandLine& cl, Arguments& o) {
       cl.csv_output = suite::file_name_value(o);
     }},
    {"--dir", "-d", bit(Verb::Import) | bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       cl.folder = suite::file_name_value(o);
     }},
    {"--force", "", bit(Verb::Import) | bit(Verb::Pool),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.force = true;
     }},
    {"--sample-column", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) { cl.table.sample_column = o.value(); }},
    {"--value-column", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) { cl.table.value_column = o.value(); }},
    {"--error-column", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) { cl.table.error_column = o.value(); }},
    {"--one-sigma", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       // Both sigma options write this one field, so only one meaning of the errors can be in
       // force.
       cl.table.sigmas = 1;
     }},
    {"--two-sigma", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.table.sigmas = 2;
     }},
    {"--error-percent", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.error_percent = parse_positive(o.name(), o.value());
     }},
    {"--error", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.error_value = parse_positive(o.name(), o.value());
     }},
    {"--values-only", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.table.values_only = true;
     }},
    {"--age68", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) { cl.table.age68_column = o.value(); }},
    {"--age68-error", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.age68_error_column = o.value();
     }},
    {"--age76", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) { cl.table.age76_column = o.value(); }},
    {"--age76-error", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.age76_error_column = o.value();
     }},
    {"--best-age-cutoff", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.best_age_cutoff = parse_positive(o.name(), o.value());
     }},
    {"--max-discordance", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.max_discordance = parse_positive(o.name(), o.value());
     }},
    {"--max-reverse-discordance", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       cl.table.max_reverse_discordance = parse_positive(o.name(), o.value());
     }},
    {"--discordance-all", "", bit(Verb::Import),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.table.discordance_all = true;
     }},
    {"--fraction", "", bit(Verb::Check),
     [](CommandLine& cl, Arguments& o) {
       // Only the lower limit is tested here, so 5 would pass as a fraction. The pair of fraction
       // and confidence goes to refuse_bad_sample_size after all options are read. The flag set
       // below records that the line was asked about, which the value cannot show when it equals
       // the default.
       cl.sample_size.fraction = parse_positive(o.name(), o.value());
       cl.sample_size_given = true;
     }},
    {"--confidence", "", bit(Verb::Check),
     [](CommandLine& cl, Arguments& o) {
       cl.sample_size.confidence = parse_positive(o.name(), o.value());
       cl.sample_size_given = true;
     }},
    {"--no-sample-size", "", bit(Verb::Check),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.no_sample_size = true;
     }},
    {"--methods", "", bit(Verb::Mda),
     [](CommandLine& cl, Arguments& o) {
       // A new list replaces the one stored before; it is not added to it, so the test for
       // repeated names covers a single list.
       cl.methods = parse_methods(o.name(), o.value());
     }},
    {"--seed", "", bit(Verb::Mda),
     [](CommandLine& cl, Arguments& o) {
       cl.seed = parse_seed(o.name(), o.value());
     }},
    {"--plot", "", bit(Verb::Mda),
     [](CommandLine& cl, Arguments& o) {
       cl.plot_output = suite::file_name_value(o);
     }},
    {"--shepard", "", bit(Verb::Map),
     [](CommandLine& cl, Arguments& o) {
       cl.shepard_output = suite::file_name_value(o);
     }},
    {"--range", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       parse_range(cl, o.name(), o.value());
     }},
    {"--points", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       // whole_number_value is given its limits as ints, hence the cast of the largest count. The
       // least count is 2, as a grid that includes both LOW and HIGH needs two points. It also
       // leaves 0 free to mean that --points was not given, which check_kde and the default
       // further down depend on.
       constexpr int kMost = static_cast<int>(samples::kMostKdePoints);
       cl.kde_grid.points = static_cast<std::size_t>(
           suite::whole_number_value(o, "points", 2, kMost));
       cl.kde_grid.kind = samples::KdeGrid::Kind::Points;
     }},
    {"--step", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       cl.kde_grid.step = parse_positive(o.name(), o.value());
       // The kind follows whichever of --step and --points came last. That never decides between
       // them, since check_kde refuses the two together.
       cl.kde_grid.kind = samples::KdeGrid::Kind::Step;
     }},
    {"--grid-of", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       cl.kde_grid_of = suite::file_name_value(o);
     }},
    {"--botev", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       set_method(cl, o.name(), samples::KdeMethod::Botev);
       cl.kde_botev = true;
     }},
    {"--bandwidth", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       std::string option = o.name();
       // The number is read as a double and kept as a float, so it is tested again after the cast:
       // 1e-60 is above 0 as a double but becomes 0 as a float, and 1e39 is beyond a float's
       // range.
       auto h = static_cast<float>(parse_positive(option, o.value()));
       if (!(h > 0) || !std::isfinite(h)) {
         throw Error(option + " needs a bandwidth a float can hold");
       }
       // The method is checked before the bandwidth is stored. Giving --bandwidth twice gets
       // through this call, as the method is the same, and the later H overwrites the earlier one.
       set_method(cl, option, samples::KdeMethod::Fixed);
       cl.kde_bandwidth = h;
     }},
    {"--adaptive", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       set_method(cl, o.name(), samples::KdeMethod::Adaptive);
     }},
    {"--same-bandwidth", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.same_bandwidth = true;
     }},
    {"--log", "", bit(Verb::Kde),
     [](CommandLine& cl, Arguments& o) {
       o.no_value();
       cl.kde_log = true;
     }},
};

// What kde needs beyond its samples: one grid, and options that go together.
void check_kde(const CommandLine& cl) {
  // Zero stands for "not given" in both fields. This holds because --points takes 2 or more and
  // --step only numbers above 0.
  bool grid_given = cl.kde_grid.points != 0 || cl.kde_grid.step != 0;
  if (!cl.kde_grid_of.empty()) {
    if (grid_given) {
      throw Error(
          "--grid-of gives the whole grid: it cannot go with "
          "--points or --step");
    }
  } else if (!cl.kde_range) {
    throw Error("kde needs --range LOW:HIGH (or --grid-of FILE)");
  }
  // Only a grid made from --range can get here with both set, since --grid-of has already thrown
  // for either one.
  if (cl.kde_grid.points != 0 && cl.kde_grid.step != 0) {
    throw Error("--points and --step cannot both be given");
  }
  // This asks for the method in force, not for the option typed, so --same-bandwidth alone goes
  // with the default method.
  if (cl.same_bandwidth && cl.kde_method == samples::KdeMethod::Fixed) {
    throw Error(
        "--same-bandwidth goes with --botev or --adaptive; "
        "--bandwidth is one bandwidth for all samples already");
  }
  // ln x needs x above 0, so --range 0:4000 is refused with --log while 1:4000 passes. Without
  // --range, low does not come from the command line and cannot be judged here.
  if (cl.kde_log && cl.kde_range && !(cl.kde_grid.low > 0)) {
    throw Error("--log needs LOW above 0: the estimate is made on ln x");
  }
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) throw Error("no command given (see pdstats --help)");
  // Help and version are looked for before the verb is parsed, because parse_verb would throw for
  // them as unknown commands. The results carry no verb and no files, so a caller has to test help
  // and version before it uses anything else.
  if (args[0] == "-h" || args[0] == "--help") {
    cl.help = true;
    return cl;
  }
  if (args[0] == "--version") {
    cl.version = true;
    return cl;
  }
  cl.verb = parse_verb(args[0]);
  // Reading starts at word 1, just past the command.
  Arguments words(args, 1);
  cl.help = suite::read_options(words, std::span<const Option>(kOptions),
                                bit(cl.verb), args[0], "pdstats", cl, cl.files);
  // Help ends the work before the checks below, so that "pdstats kde --help" is not met with a
  // complaint about missing files or a missing range.
  if (cl.help) return cl;

  // Step 2: what each verb needs.
  if (cl.files.empty()) {
    // Picks the word for the message by what the verb reads: samples for check, mda, kde and pool,
    // tables for import, and profiles for the remaining three, compare, peaks and map.
    const char* what = cl.verb == Verb::Check || cl.verb == Verb::Mda ||
                               cl.verb == Verb::Kde || cl.verb == Verb::Pool
                           ? "sample"
                       : cl.verb == Verb::Import ? "table"
                                                 : "profile";
    throw Error(std::string("no ") + what + " file given (see pdstats --help)");
  }
  // This runs for every verb, though only import has options that change the table. The defaults
  // must therefore pass the check, or every other command would fail here.
  samples::check_table_options(cl.table);
  // An empty list has been refused above, so fewer than two means exactly one, as the message
  // says.
  if ((cl.verb == Verb::Compare || cl.verb == Verb::Map) &&
      cl.files.size() < 2) {
    throw Error(args[0] + " needs at least two profile files, not one");
  }
  if (cl.verb == Verb::Map && cl.output.empty()) {
    throw Error("map needs -o FILE.svg for the picture");
  }
  if (cl.verb == Verb::Pool && cl.output.empty()) {
    throw Error("pool needs -o GROUP, the sample file it writes");
  }
  if (cl.sample_size_given && cl.no_sample_size) {
    throw Error(
        "--fraction and --confidence are the sample size line's: they cannot "
        "go with --no-sample-size");
  }
  // The defaults are checked as well as values given by the user. With --no-sample-size the check
  // is skipped, since the clash with --fraction and --confidence has already been dealt with.
  if (cl.verb == Verb::Check && !cl.no_sample_size)
    refuse_bad_sample_size(cl.sample_size);
  if (!cl.samples.empty() && cl.no_samples) {
    throw Error("--samples and --no-samples cannot both be given");
  }
  if (cl.verb == Verb::Kde) {
    // The check has to come before the default is filled in. With --grid-of alone both fields are
    // 0; if the default count were already stored, check_kde would take it for a --points from the
    // user and refuse the command. After --step the count stays 0, so the default does not compete
    // with the step.
    check_kde(cl);
    if (cl.kde_grid.points == 0 && cl.kde_grid.step == 0)
      cl.kde_grid.points = samples::kDefaultKdePoints;
  }
  // Samples are matched to profiles by place, so a list must name one for each: two samples for
  // three profiles are refused. An empty list passes, as it means that none were named.
  if (!cl.samples.empty() && cl.samples.size() != cl.files.size()) {
    throw Error("--samples names " + std::to_string(cl.samples.size()) +
                " sample files for " + std::to_string(cl.files.size()) +
                " profiles");
  }
  return cl;
}

}  // namespace statistics
