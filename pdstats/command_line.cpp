/*
 * Turns pdstats' argument words into one CommandLine and refuses combinations that cannot run. The
 * first word gives the verb; the words after it go through a table of options, where an entry
 * names the verbs that may use it and a function that writes into the shared CommandLine. Options
 * may come in any order, so whatever depends on two of them, on the verb's needs or on the number
 * of files is checked only after the last word is read. Refusals are thrown as Error, with a
 * message made for the user.
 */
#include "pdstats/command_line.h"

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

namespace pdstats {

// The defaults, limits and lists of names quoted here are plain text, tied to no constant. A
// changed limit in the option table, or a changed default such as samples::kDefaultKdePoints, has
// to be changed here by hand too.
const char* const kUsage =
    "Usage: pdstats check [options] SAMPLE...\n"
    "       pdstats compare [options] FILE.prob FILE.prob...\n"
    "       pdstats peaks [options] FILE.prob...\n"
    "       pdstats map [options] FILE.prob FILE.prob... -o MAP.svg\n"
    "       pdstats import [options] TABLE.csv... [-d DIR]\n"
    "       pdstats mda [options] SAMPLE...\n"
    "       pdstats kde [options] SAMPLE... --range LOW:HIGH\n"
    "       pdstats pool SAMPLE... -o GROUP\n"
    "       pdstats unmix [options] --sources FILE.prob... -- SINK.prob...\n"
    "       pdstats endmembers [options] SINK.prob... --rank K | --ranks 1:K\n"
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
    "unmix    the mixture of the sources that best makes each sink, at the\n"
    "         metric's exact optimum: a row a sink and source (weight, lo,\n"
    "         hi, and the least and greatest weight of every optimum) as CSV\n"
    "endmembers\n"
    "         the sinks' masses as non-negative mixtures of a few end\n"
    "         members found from the sinks alone: a row a sink and end member\n"
    "         as CSV\n"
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
    "                        likeness, r2, ks, ks_p, kuiper, kuiper_p, w1\n"
    "                        or w2\n"
    "  --min-height FRACTION peaks: of the highest density (default 0.05)\n"
    "  --min-prominence FRACTION\n"
    "                        peaks: of its own density, the least rise above\n"
    "                        the dip towards higher ground (default 0.05)\n"
    "  --min-gap X           peaks: least distance apart in x (default none)\n"
    "  --min-pairs N         peaks: least pairs whose value +- 2 errors holds\n"
    "                        the peak, when the sample is there (default 3)\n"
    "  --metric METRIC       map: likeness (default), similarity, r2, ks or\n"
    "                        w2\n"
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
    "  --title TEXT          mda --plot and map: a title above the picture\n"
    "                        (and above the Shepard plot)\n"
    "  --ylabel TEXT         mda --plot: the age axis title (default\n"
    "                        Age (Ma)); map: the map's y axis title\n"
    "                        (default Dimension 2)\n"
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
    "  --sources FILE...     unmix: the source profiles (words up to the next\n"
    "                        option or --); --samples lists their samples\n"
    "                        first, then the sinks'\n"
    "  --metric METRIC       unmix: ks (default), kuiper, cvm (of the\n"
    "                        samples' grains), likeness, similarity, r2 or l2\n"
    "                        (of the profiles' masses)\n"
    "  --method METHOD       unmix: exact (default; the optimum of the\n"
    "                        metric itself), montecarlo (the best --keep P %\n"
    "                        of --trials T flat Dirichlet weight vectors,\n"
    "                        default 1 % of 10000) or grid (every vector of\n"
    "                        multiples of --step S, at most 10^7): the\n"
    "                        peers' ways, to compare; gap is their misfit\n"
    "                        less the optimum's\n"
    "  --sampler uniform     unmix: montecarlo's weights, w_k = E_k / sum E\n"
    "  --summary percentiles|meansd\n"
    "                        unmix: montecarlo's weight, lo and hi: the\n"
    "                        median and 2.5 and 97.5 % of the kept trials\n"
    "                        (default), or their mean and mean -+ sd\n"
    "  --seed N              unmix: the seed of montecarlo's and the\n"
    "                        bootstrap's draws, one stream a sink (default 1)\n"
    "  --bootstrap B         unmix (ks, kuiper, cvm): lo and hi the 2.5 and\n"
    "                        97.5 % of each weight over B replicates, and\n"
    "                        self_median, self_p95 the sink's misfit to B\n"
    "                        resamples of itself\n"
    "  --resample sources|sink|both\n"
    "                        unmix: what the replicates redraw (default both)\n"
    "  --perturb             unmix: each drawn value plus its error times a\n"
    "                        standard normal\n"
    "  --subsample N         unmix: N grains a sample, without replacement\n"
    "  --replicates FILE     unmix: every kept trial's or replicate's weights\n"
    "  --rank K, --ranks 1:KMAX\n"
    "                        endmembers: the number of end members, or each\n"
    "                        of a range (the breakpoint marked)\n"
    "  --starts R            endmembers: R starts (NNDSVD, then random ones\n"
    "                        seeded by --seed), the least residual kept\n"
    "  --endmembers DIR      endmembers: the end members as profiles,\n"
    "                        DIR/endmember_K.prob\n"
    "  --ranges              unmix: the least and greatest weight of each\n"
    "                        source over every optimum\n"
    "  --fit FILE            unmix: a row a sink, every metric at its "
    "weights;\n"
    "                        endmembers: a row a rank (residual, r2, V)\n"
    "  --models DIR          unmix: each sink's model, DIR/SINK_model.prob\n"
    "                        (or .kde), for pdplot beside the sink\n"
    "                        No p-value of a sink against its model is given:\n"
    "                        the weights were fitted to that very sink.\n"
    "  -h, --help            show this text\n"
    "  --version             show pdstats' version (before any command)\n"
    "\n"
    "More in man pdstats, and in README.md at the top of the sources,\n"
    "installed in " PDPROFILE_DOC_DIR "/ under the install prefix.\n";

// Joined when compiled, so PDPROFILE_VERSION must be a string literal. pdstats carries the same
// version as pdprofile, whose --version prints the same macro.
const char* const kVersion = "pdstats " PDPROFILE_VERSION "\n";

namespace {

using suite::Error;

// Gives an option's number, finite and above 0. A text that is no number and a number at or below
// 0 get the same message: "abc", "0" and "-2" are all refused, with the option's name and the text
// as typed. No upper limit is set here; an option that has one, such as --keep, tests it
// afterwards.
double parse_positive(const std::string& option, const std::string& text) {
  std::optional<double> value = suite::finite_number(text);
  if (!value || !(*value > 0)) {
    throw Error(option + " needs a number above 0, not \"" + text + "\"");
  }
  return *value;
}

// Looks the word up among unmix's own metrics, a type apart from the one --matrix and map's
// --metric give. The names in the message are written by hand, so a metric added to the lookup has
// to be added here as well.
statistics::UnmixMetric parse_unmix_metric(const std::string& option,
                                           const std::string& text) {
  if (std::optional<statistics::UnmixMetric> metric =
          statistics::unmix_metric_named(text))
    return *metric;
  throw Error(option +
              " needs one of ks, kuiper, cvm, likeness, similarity, r2, l2, "
              "not \"" +
              text + "\"");
}

// Reads a seed over the full range of 64 bits without a sign. from_chars skips no blanks and takes
// no plus sign, and for an unsigned number no minus sign either, so " 7", "+7" and "-7" are
// refused.
uint64_t parse_seed(const std::string& option, const std::string& text) {
  uint64_t seed = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), seed);
  // The number must take up the whole text: "12x" reads as 12 but stops at the x, so end is short
  // of the text's end. 18446744073709551616, one above the largest seed, fails through ec instead
  // of wrapping round to 0.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    throw Error(option + " needs a whole number from 0 to " +
                std::to_string(UINT64_MAX) + ", not \"" + text + "\"");
  }
  return seed;
}

// Words are matched whole and by case, so "Map" and "comp" are refused. A new verb needs its word
// here, its place in the message and its lines in the usage text.
Verb parse_verb(const std::string& word) {
  if (word == "check") return Verb::Check;
  if (word == "compare") return Verb::Compare;
  if (word == "peaks") return Verb::Peaks;
  if (word == "map") return Verb::Map;
  if (word == "import") return Verb::Import;
  if (word == "mda") return Verb::Mda;
  if (word == "kde") return Verb::Kde;
  if (word == "pool") return Verb::Pool;
  if (word == "unmix") return Verb::Unmix;
  if (word == "endmembers") return Verb::Endmembers;
  throw Error("unknown command \"" + word +
              "\": use check, compare, peaks, map, import, mda, kde, pool, "
              "unmix or endmembers (see pdstats --help)");
}

using suite::Arguments;

// Which commands take an option: one bit a verb, in Verb's order.
constexpr unsigned bit(Verb verb) { return 1u << static_cast<unsigned>(verb); }
// Used by --output alone, whose meaning changes with the verb: the picture for map, the new sample
// for pool.
constexpr unsigned kEvery = suite::kEveryCommand;
// The verbs whose inputs are profiles, and which may therefore be told where the samples behind
// those profiles are, or to use none. An option outside its mask's verbs is for read_options to
// judge, not for the option's own function.
constexpr unsigned kWithProfiles = bit(Verb::Compare) | bit(Verb::Peaks) |
                                   bit(Verb::Map) | bit(Verb::Unmix) |
                                   bit(Verb::Endmembers);

using Option = suite::Option<CommandLine>;

// LOW:HIGH, two finite numbers, LOW below HIGH.
void parse_range(CommandLine& cl, const std::string& option,
                 const std::string& text) {
  // range_value has already settled that both ends are numbers with LOW below HIGH; the option's
  // name is passed only for its messages.
  suite::RangeValue range = suite::range_value(option, text);
  cl.kde_grid.low = range.low;
  cl.kde_grid.high = range.high;
  // Says that a range was given at all. The bounds cannot show this themselves, as 0 is a good
  // value for either of them.
  cl.kde_range = true;
}

// Lets only one way of choosing the bandwidth through, whatever the order of the options. Botev is
// both the default and a choice, so kde_method alone cannot tell the two apart. "--botev
// --adaptive" is caught by kde_botev; "--adaptive --botev" is caught because the method is no
// longer Botev and differs from the new one. The same option given twice passes.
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

// Shared by the four peak options. The table hands over nothing but the Arguments, so which of the
// four is meant has to be found from there.
void set_peak_option(CommandLine& cl, Arguments& o) {
  profiles::set_peak_option(cl.peak_options, o);
}

// One entry an option: its long name, its short name (empty for none), the verbs that take it, and
// the function that stores its value. The functions check a value by itself only; how options go
// together is checked in parse_command_line. A few of them look at cl.verb, which must therefore
// be set before the table is used.
const Option
    kOptions[] =
        {
            {"--output", "-o", kEvery,
             [](CommandLine& cl, Arguments& o) {
               cl.output = suite::file_name_value(o);
             }},
            {"--samples", "", kWithProfiles,
             [](CommandLine& cl, Arguments& o) {
               // Names are added to the list, so a second --samples continues the first. Their
               // order matters: the names are matched to the profiles by position, and only the
               // count can be checked later.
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
               // The last argument is where this call differs from the one for map's --metric,
               // which passes true. The usage text lists different metrics for the two options as
               // well: ks_p and w1, for instance, are named for the matrix only.
               cl.matrix = statistics::parse_metric(o.name(), o.value(), false);
             }},
            {"--min-height", "", bit(Verb::Peaks), set_peak_option},
            {"--min-prominence", "", bit(Verb::Peaks), set_peak_option},
            {"--min-gap", "", bit(Verb::Peaks), set_peak_option},
            {"--min-pairs", "", bit(Verb::Peaks), set_peak_option},
            {"--metric", "", bit(Verb::Map) | bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // One option name serves two verbs with metrics of different types, kept in
               // different fields. The verb decides the parser as well as the place, so cvm is
               // offered to unmix while map's words go through parse_metric.
               if (cl.verb == Verb::Unmix) {
                 cl.unmix.metric = parse_unmix_metric(o.name(), o.value());
                 return;
               }
               cl.map_metric =
                   statistics::parse_metric(o.name(), o.value(), true);
             }},
            {"--nonmetric", "", bit(Verb::Map),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.nonmetric = true;
             }},
            {"--csv", "", bit(Verb::Map),
             [](CommandLine& cl, Arguments& o) {
               // Separate from --output, which for map is the picture, so that the coordinates can
               // go to a file of their own.
               cl.csv_output = suite::file_name_value(o);
             }},
            {"--dir", "-d", bit(Verb::Import) | bit(Verb::Kde),
             [](CommandLine& cl, Arguments& o) {
               // import and kde share the field, as a run has only one verb; for both it is the
               // folder that the files made go into.
               cl.folder = suite::file_name_value(o);
             }},
            {"--force", "", bit(Verb::Import) | bit(Verb::Pool),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.force = true;
             }},
            {"--sample-column", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // The column names are kept as typed. Whether a table has such a column can be
               // known only once its header is read.
               cl.table.sample_column = o.value();
             }},
            {"--value-column", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               cl.table.value_column = o.value();
             }},
            {"--error-column", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               cl.table.error_column = o.value();
             }},
            {"--one-sigma", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // Both sigma options write the same field, so the later one holds: "--one-sigma
               // --two-sigma" leaves 2.
               o.no_value();
               cl.table.sigmas = 1;
             }},
            {"--two-sigma", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.table.sigmas = 2;
             }},
            {"--error-percent", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // A percentage, not a share: 5 stands for errors of 5 % of the value. It has a
               // field apart from --error's, so the check of the table options after the last word
               // can see both.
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
             [](CommandLine& cl, Arguments& o) {
               cl.table.age68_column = o.value();
             }},
            {"--age68-error", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               cl.table.age68_error_column = o.value();
             }},
            {"--age76", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               cl.table.age76_column = o.value();
             }},
            {"--age76-error", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               cl.table.age76_error_column = o.value();
             }},
            {"--best-age-cutoff", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // An age, in the units of the table's ages. By the usage text it parts the grains
               // that take their 206Pb/238U age, below it, from those that take their 207Pb/206Pb
               // age.
               cl.table.best_age_cutoff = parse_positive(o.name(), o.value());
             }},
            {"--max-discordance", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // In percent and above 0, so a limit of exactly 0 cannot be asked for. With ages
               // t68 = 90 and t76 = 100 the discordance is (1 - 90/100) * 100 = 10, which a limit
               // of 5 leaves out and a limit of 15 keeps.
               cl.table.max_discordance = parse_positive(o.name(), o.value());
             }},
            {"--max-reverse-discordance", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               // Given as a size without its sign. With t68 = 110 and t76 = 100, d is (1 -
               // 110/100) * 100 = -10, so a limit of 5 leaves the grain out, as -10 lies below -5.
               cl.table.max_reverse_discordance =
                   parse_positive(o.name(), o.value());
             }},
            {"--discordance-all", "", bit(Verb::Import),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.table.discordance_all = true;
             }},
            {"--fraction", "", bit(Verb::Check),
             [](CommandLine& cl, Arguments& o) {
               cl.sample_size.fraction = parse_positive(o.name(), o.value());
               // Kept beside the value because a default typed out cannot be told from one left
               // alone: "--fraction 0.05 --no-sample-size" must still be refused, though 0.05 is
               // what the line uses anyway.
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
               // The list is split and its names are checked in the statistics unit, which gets
               // the option's name for its messages.
               cl.methods = statistics::parse_mda_methods(o.name(), o.value());
             }},
            {"--seed", "",
             bit(Verb::Mda) | bit(Verb::Unmix) | bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               // The seed is kept twice: cl.seed is the general one, and the copy in cl.unmix
               // travels with unmix's other settings. Setting only one of them would leave unmix,
               // or else mda and endmembers, at the default.
               cl.seed = parse_seed(o.name(), o.value());
               cl.unmix.seed = cl.seed;
             }},
            {"--plot", "", bit(Verb::Mda),
             [](CommandLine& cl, Arguments& o) {
               cl.plot_output = suite::file_name_value(o);
             }},
            {"--title", "", bit(Verb::Mda) | bit(Verb::Map),
             [](CommandLine& cl, Arguments& o) {
               cl.picture_title = o.value();
             }},
            {"--ylabel", "", bit(Verb::Mda) | bit(Verb::Map),
             [](CommandLine& cl, Arguments& o) {
               cl.picture_ylabel = o.value();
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
               // whole_number_value counts in int, so the limit is brought to int when compiled.
               // The least is 2 because the grid includes both LOW and HIGH. It also keeps 0 free
               // to mean that --points was not given, which the later checks rely on.
               constexpr int kMost = static_cast<int>(samples::kMostKdePoints);
               cl.kde_grid.points = static_cast<std::size_t>(
                   suite::whole_number_value(o, "points", 2, kMost));
               // The kind is set together with its number. When both --points and --step are given
               // the later one would set it, but check_kde refuses that pair, so for a run that
               // goes on the kind fits the one number given.
               cl.kde_grid.kind = samples::KdeGrid::Kind::Points;
             }},
            {"--step", "", bit(Verb::Kde) | bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // For unmix the step is the spacing of the weights tried by the grid method; for
               // kde it is the spacing of x. They go to different fields, and only kde's also
               // chooses a kind of grid.
               if (cl.verb == Verb::Unmix) {
                 cl.unmix.step = parse_positive(o.name(), o.value());
                 return;
               }
               cl.kde_grid.step = parse_positive(o.name(), o.value());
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
               // Without this mark, a later --bandwidth or --adaptive would find the method at
               // Botev and take it for the untouched default.
               cl.kde_botev = true;
             }},
            {"--bandwidth", "", bit(Verb::Kde),
             [](CommandLine& cl, Arguments& o) {
               std::string option = o.name();
               // The option's name is taken before its value is read, and then serves the messages
               // of parse_positive, of the test below and of set_method.
               auto h = static_cast<float>(parse_positive(option, o.value()));
               // Above 0 as a double is not enough, for the bandwidth is kept as a float: 1e-60
               // becomes 0 there, and 1e60 is beyond the largest float.
               if (!(h > 0) || !std::isfinite(h)) {
                 throw Error(option + " needs a bandwidth a float can hold");
               }
               // Comes before the bandwidth is stored, so that a clash with --botev or --adaptive
               // is refused first. A second --bandwidth is no clash: its number replaces the
               // first.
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
            {"--sources", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // The sources take the words up to the next option or "--", so sinks that follow
               // them need the "--": "--sources A.prob B.prob -- S.prob" gives two sources and
               // leaves S.prob for cl.files. Without it S.prob would count as a third source.
               for (std::string& file : o.values())
                 cl.sources.push_back(std::move(file));
             }},
            {"--method", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               std::string method = o.value();
               std::optional<statistics::UnmixMethod> m =
                   statistics::unmix_method_named(method);
               if (!m) {
                 throw Error(o.name() +
                             " needs exact, montecarlo or grid, not \"" +
                             method + "\"");
               }
               cl.unmix.method = *m;
             }},
            {"--trials", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // The limits keep the number within int, in which it is read, and above 0, since
               // there is no best share of no trials.
               cl.unmix.trials = static_cast<std::size_t>(
                   suite::whole_number_value(o, "trials", 1, 100000000));
             }},
            {"--keep", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               double p = parse_positive(o.name(), o.value());
               // The lower end is already settled by parse_positive. 100 itself passes and keeps
               // every trial; the usual 1 % of 10000 trials keeps 100.
               if (p > 100) {
                 throw Error(o.name() +
                             " needs a percentage of the trials, above 0 "
                             "and at most 100, not \"" +
                             o.value() + "\"");
               }
               cl.unmix.keep_percent = p;
             }},
            {"--sampler", "", bit(Verb::Unmix),
             [](CommandLine&, Arguments& o) {
               // Only one sampler is known, so its word is checked and nothing is stored: a run
               // with "--sampler uniform" is the same as one without the option.
               std::string sampler = o.value();
               if (sampler != "uniform") {
                 throw Error(o.name() +
                             " needs uniform (the flat Dirichlet), not \"" +
                             sampler + "\"");
               }
             }},
            {"--bootstrap", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // At least one replicate must be asked for; to have no bootstrap, leave the option
               // out.
               cl.unmix.bootstrap = static_cast<std::size_t>(
                   suite::whole_number_value(o, "replicates", 1, 1000000));
             }},
            {"--resample", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               std::string what = o.value();
               auto resample = statistics::unmix_resample_named(what);
               if (!resample) {
                 throw Error(o.name() + " needs sources, sink or both, not \"" +
                             what + "\"");
               }
               cl.unmix.resample = *resample;
             }},
            {"--perturb", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.unmix.perturb = true;
             }},
            {"--subsample", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // Whether the samples hold that many grains cannot be told yet, as no sample has
               // been read. The upper limit here only bounds the number itself.
               cl.unmix.subsample = static_cast<std::size_t>(
                   suite::whole_number_value(o, "grains", 1, 100000000));
             }},
            {"--summary", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               std::string what = o.value();
               auto summary = statistics::unmix_summary_named(what);
               if (!summary) {
                 throw Error(o.name() + " needs percentiles or meansd, not \"" +
                             what + "\"");
               }
               cl.unmix.summary = *summary;
             }},
            {"--replicates", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               // The file's name is for the writing and the flag is for the calculation, which has
               // to know that the weights of single trials or replicates are wanted. Both must be
               // set together.
               cl.replicates_output = suite::file_name_value(o);
               cl.unmix.replicates = true;
             }},
            {"--rank", "", bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               auto k = static_cast<std::size_t>(
                   suite::whole_number_value(o, "end members", 1, 1000));
               // A single rank is stored as a range of one: "--rank 4" gives {4, 4}, the same as
               // "--ranks 4:4". When both options are given, the later one replaces the earlier.
               cl.endmember_ranks = {k, k};
             }},
            {"--ranks", "", bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               std::string text = o.value();
               std::size_t colon = text.find(':');
               // For "1:8" the colon is at 1, so low is read from "1" and high from "8". For "5"
               // there is no colon: substr takes the whole text as low, and high is left empty, so
               // a single number is refused below.
               std::optional<int> low =
                   suite::whole_number(text.substr(0, colon));
               std::optional<int> high =
                   colon == std::string::npos
                       ? std::nullopt
                       : suite::whole_number(text.substr(colon + 1));
               // The two tests for a missing number must come first, since the others read the
               // values. Equal ends pass, "3:3" being a range of one; "4:2" and "0:3" do not. The
               // lower limit of 1 also keeps 0 free to mean that no rank was given.
               if (!low || !high || *low < 1 || *high < *low || *high > 1000) {
                 throw Error(o.name() +
                             " needs FIRST:LAST, two whole numbers from "
                             "1 to 1000, the first not above the last, not \"" +
                             text + "\"");
               }
               cl.endmember_ranks = {static_cast<std::size_t>(*low),
                                     static_cast<std::size_t>(*high)};
             }},
            {"--starts", "", bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               // At least one start, for the result is the start with the least residual.
               cl.endmember_starts = static_cast<std::size_t>(
                   suite::whole_number_value(o, "starts", 1, 10000));
             }},
            {"--endmembers", "", bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               // Shares its field with unmix's --models. The two options belong to different
               // verbs, so they cannot meet in one run.
               cl.models_folder = suite::file_name_value(o);
             }},
            {"--ranges", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               o.no_value();
               cl.unmix.ranges = true;
             }},
            {"--fit", "", bit(Verb::Unmix) | bit(Verb::Endmembers),
             [](CommandLine& cl, Arguments& o) {
               // For unmix the file has a row a sink, for endmembers a row a rank; the field is
               // the same.
               cl.fit_output = suite::file_name_value(o);
             }},
            {"--models", "", bit(Verb::Unmix),
             [](CommandLine& cl, Arguments& o) {
               cl.models_folder = suite::file_name_value(o);
               // Tells the calculation to make the models, besides the folder they are written to.
               cl.unmix.models = true;
             }},
};

// What kde needs beyond its samples: one grid, and options that go together.
void check_kde(const CommandLine& cl) {
  // 0 marks a number not given, which works because --points takes nothing below 2 and --step
  // nothing at or below 0. This must run before the default number of points is filled in, or that
  // default would count as the user's own choice.
  bool grid_given = cl.kde_grid.points != 0 || cl.kde_grid.step != 0;
  // A grid taken from a file brings its range and its points with it, so --range may be missing
  // here. Without such a file the range is the one thing that has no default.
  if (!cl.kde_grid_of.empty()) {
    if (grid_given) {
      throw Error(
          "--grid-of gives the whole grid: it cannot go with "
          "--points or --step");
    }
  } else if (!cl.kde_range) {
    throw Error("kde needs --range LOW:HIGH (or --grid-of FILE)");
  }
  // Both numbers would describe the same grid in two ways. Beside --grid-of they were refused
  // above, so this is met by runs with a --range only.
  if (cl.kde_grid.points != 0 && cl.kde_grid.step != 0) {
    throw Error("--points and --step cannot both be given");
  }
  // The shared bandwidth is the median of the samples' own ones, and a fixed bandwidth leaves no
  // such values to take a median of. The adaptive method does, through its Botev pilot.
  if (cl.same_bandwidth && cl.kde_method == samples::KdeMethod::Fixed) {
    throw Error(
        "--same-bandwidth goes with --botev or --adaptive; "
        "--bandwidth is one bandwidth for all samples already");
  }
  // ln x exists only above 0, and LOW is the least x of the grid, so testing LOW covers the whole
  // range: "--range 0:100 --log" is refused, "--range 1:100 --log" is not. Without a --range there
  // is no LOW here to test.
  if (cl.kde_log && cl.kde_range && !(cl.kde_grid.low > 0)) {
    throw Error("--log needs LOW above 0: the estimate is made on ln x");
  }
}

}  // namespace

namespace {

// Sinks are the plain file words in cl.files, sources come from --sources. One source alone would
// leave nothing to weigh, as its weight could only be the whole.
void check_unmix(const CommandLine& cl) {
  if (cl.sources.size() < 2) {
    throw Error(
        "unmix needs at least two source profiles after --sources, "
        "not " +
        std::to_string(cl.sources.size()));
  }
  std::size_t profiles = cl.sources.size() + cl.files.size();
  // The samples are matched by position, sources first and then sinks, so the count must cover
  // both lists: 3 sources and 2 sinks need 5 sample files. An empty list passes, since naming
  // samples is optional.
  if (!cl.samples.empty() && cl.samples.size() != profiles) {
    throw Error("--samples names " + std::to_string(cl.samples.size()) +
                " sample files for " + std::to_string(profiles) +
                " profiles (the sources', then the sinks')");
  }
}

}  // namespace

// Expects the words after the program's name, the verb first. It returns early, with most fields
// at their defaults, when help or the version is asked for, so a caller has to look at those two
// marks before using the rest.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) throw Error("no command given (see pdstats --help)");
  if (args[0] == "-h" || args[0] == "--help") {
    cl.help = true;
    return cl;
  }
  // Known here as the first word only, and whatever follows it is not looked at.
  if (args[0] == "--version") {
    cl.version = true;
    return cl;
  }
  // Has to come before the options are read: the mask given to read_options is made from the verb,
  // and the functions of --metric and --step branch on it.
  cl.verb = parse_verb(args[0]);
  Arguments words(args, 1);
  // Starts at word 1, past the verb. Words that belong to no option are collected in cl.files, and
  // the result says whether help was asked for among the options.
  cl.help = suite::read_options(words, std::span<const Option>(kOptions),
                                bit(cl.verb), args[0], "pdstats", cl, cl.files);
  // Leaves before the checks below, so that a call for help is not answered with a complaint about
  // missing files.
  if (cl.help) return cl;

  // Step 2: what each verb needs.
  if (cl.files.empty()) {
    // Names in the message what the verb works on. Compare, peaks, map and endmembers fall through
    // to the plain "profile".
    const char* what = cl.verb == Verb::Check || cl.verb == Verb::Mda ||
                               cl.verb == Verb::Kde || cl.verb == Verb::Pool
                           ? "sample"
                       : cl.verb == Verb::Import ? "table"
                       : cl.verb == Verb::Unmix  ? "sink profile"
                                                 : "profile";
    throw Error(std::string("no ") + what + " file given (see pdstats --help)");
  }
  // Called for every verb, though only import's options write to cl.table; for the other verbs it
  // sees the table options at their defaults.
  samples::check_table_options(cl.table);
  // No files at all were refused above, so exactly one is left here, as the message says. Both
  // verbs work on pairs of profiles.
  if ((cl.verb == Verb::Compare || cl.verb == Verb::Map) &&
      cl.files.size() < 2) {
    throw Error(args[0] + " needs at least two profile files, not one");
  }
  // Map's coordinates may go elsewhere, but its picture has no other place to go than the named
  // file.
  if (cl.verb == Verb::Map && cl.output.empty()) {
    throw Error("map needs -o FILE.svg for the picture");
  }
  // Map needs no such test, since it always has a picture. The title is tested for being empty,
  // the axis label for being given.
  if (cl.verb == Verb::Mda && cl.plot_output.empty() &&
      (!cl.picture_title.empty() || cl.picture_ylabel)) {
    throw Error("mda's --title and --ylabel title the picture: give --plot");
  }
  if (cl.verb == Verb::Pool && cl.output.empty()) {
    throw Error("pool needs -o GROUP, the sample file it writes");
  }
  // The clash is found here and not in the options' own functions, which would have to look for it
  // in both orders.
  if (cl.sample_size_given && cl.no_sample_size) {
    throw Error(
        "--fraction and --confidence are the sample size line's: they cannot "
        "go with --no-sample-size");
  }
  // The two numbers are so far known only to be above 0; what else makes them unfit is judged in
  // the statistics unit. With no sample size line they are not used, so they are not judged
  // either.
  if (cl.verb == Verb::Check && !cl.no_sample_size)
    statistics::refuse_bad_sample_size(cl.sample_size);
  // A --samples that brought no names leaves the list empty, which means the same as --no-samples
  // and so does not clash with it.
  if (!cl.samples.empty() && cl.no_samples) {
    throw Error("--samples and --no-samples cannot both be given");
  }
  if (cl.verb == Verb::Kde) {
    check_kde(cl);
    // Filled in only after check_kde, which takes a number of points other than 0 as the user's:
    // set earlier, the default would make --grid-of look as if it came with --points.
    if (cl.kde_grid.points == 0 && cl.kde_grid.step == 0)
      cl.kde_grid.points = samples::kDefaultKdePoints;
  }
  if (cl.verb == Verb::Unmix) check_unmix(cl);
  // The first rank is 0 only when neither option was given, because both refuse ranks below 1.
  if (cl.verb == Verb::Endmembers && cl.endmember_ranks.first == 0)
    throw Error("endmembers needs --rank K or --ranks 1:KMAX");
  // Unmix is left out because its sources count as well, which check_unmix has allowed for. Here
  // the samples pair off with cl.files alone: 4 profiles need 4 names, in the same order.
  if (cl.verb != Verb::Unmix && !cl.samples.empty() &&
      cl.samples.size() != cl.files.size()) {
    throw Error("--samples names " + std::to_string(cl.samples.size()) +
                " sample files for " + std::to_string(cl.files.size()) +
                " profiles");
  }
  return cl;
}

}  // namespace pdstats
