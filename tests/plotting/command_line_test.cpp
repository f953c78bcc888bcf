/*
 * Runs pdplot's argument parser inside the test process, without starting the tool. Each test
 * hands parse_command_line the words that follow the program name, then reads the CommandLine it
 * returns or the Error it throws. The profiles named here need not exist, since parsing works on
 * the words alone. Error texts lack the "pdplot: " prefix and the line end that the finished tool
 * prints, so a reworded message has to be changed in both sets of tests.
 */
#include "pdplot/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/error.h"

namespace plotting {
namespace {

// Options may stand between files, and a value may follow as its own word or after "=". After "--"
// the words are files even with a leading dash, so -odd.prob is the third profile and not an
// option.
TEST(CommandLine, OptionsAndFiles) {
  pdplot::CommandLine cl = pdplot::parse_command_line(
      {"--title", "Zircons", "a.prob", "-o", "out/plot.svg", "--no-cumulative",
       "--width=1000", "--height", "600", "b.prob", "--", "-odd.prob"});
  EXPECT_EQ(cl.files,
            (std::vector<std::string>{"a.prob", "b.prob", "-odd.prob"}));
  EXPECT_EQ(cl.output, "out/plot.svg");
  EXPECT_EQ(cl.settings.title, "Zircons");
  EXPECT_FALSE(cl.settings.cumulative);
  EXPECT_EQ(cl.settings.width, 1000);
  EXPECT_EQ(cl.settings.height, 600);
  EXPECT_FALSE(cl.help);

  // The bare command line fixes the defaults, so a changed default shows up here.
  pdplot::CommandLine plain = pdplot::parse_command_line({"data/run1.prob"});
  EXPECT_EQ(plain.output, "data/run1.svg");
  EXPECT_TRUE(plain.settings.cumulative);
  EXPECT_EQ(plain.settings.width, 800);
  EXPECT_EQ(plain.settings.height, 500);
  EXPECT_TRUE(plain.settings.title.empty());

  EXPECT_TRUE(pdplot::parse_command_line({"--help"}).help);
  // Asking for help wins over the unknown option after it; without -h, --bogus would be an error.
  EXPECT_TRUE(pdplot::parse_command_line({"a.prob", "-h", "--bogus"}).help);
}

TEST(CommandLine, PaperOptions) {
  // --samples takes several words and ends at the next option: "a" and "data/b" are samples, and
  // --rug closes the list. Files therefore have to come before it, or after another option, to be
  // read as profiles.
  pdplot::CommandLine cl = pdplot::parse_command_line({"a.prob",
                                                       "b.prob",
                                                       "--xlabel",
                                                       "Age (Ma)",
                                                       "--ylabel=Probability",
                                                       "--label",
                                                       "a=Zircon 1=2",
                                                       "--xrange=-5:1e3",
                                                       "--stack",
                                                       "--samples",
                                                       "a",
                                                       "data/b",
                                                       "--rug",
                                                       "--histogram",
                                                       "2.5",
                                                       "--peaks",
                                                       "--min-pairs",
                                                       "1",
                                                       "--min-gap=2.5",
                                                       "--dpi",
                                                       "300",
                                                       "-o",
                                                       "p.png"});
  EXPECT_EQ(cl.files, (std::vector<std::string>{"a.prob", "b.prob"}));
  EXPECT_EQ(cl.settings.xlabel, "Age (Ma)");
  EXPECT_EQ(cl.settings.ylabel, "Probability");
  ASSERT_EQ(cl.labels.size(), 1u);
  // The text is split at its first "=", so "a=Zircon 1=2" names profile a and keeps the second "="
  // in the label.
  EXPECT_EQ(cl.labels[0].first, "a");
  EXPECT_EQ(cl.labels[0].second, "Zircon 1=2");
  // An ASSERT, because the lines below dereference the optional range. "-5:1e3" shows that a
  // negative bound and an exponent are both read: -5 to 1000.
  ASSERT_TRUE(cl.settings.xrange);
  EXPECT_EQ(cl.settings.xrange->low, -5);
  EXPECT_EQ(cl.settings.xrange->high, 1000);
  EXPECT_TRUE(cl.settings.stack);
  EXPECT_EQ(cl.samples, (std::vector<std::string>{"a", "data/b"}));
  EXPECT_TRUE(cl.settings.rug);
  EXPECT_EQ(cl.settings.histogram_width, 2.5);
  EXPECT_TRUE(cl.peaks);
  EXPECT_EQ(cl.peak_options.min_pairs, 1);
  EXPECT_EQ(cl.peak_options.min_gap, 2.5);
  EXPECT_EQ(cl.dpi, 300);
  // The number alone cannot tell a given --dpi 150 from the default of 150, so the flag records
  // that the option was used.
  EXPECT_TRUE(cl.dpi_given);

  pdplot::CommandLine plain = pdplot::parse_command_line({"a.prob"});
  EXPECT_EQ(plain.settings.xlabel, "x");
  EXPECT_EQ(plain.settings.ylabel, "Density");
  EXPECT_FALSE(plain.settings.xrange);
  EXPECT_FALSE(plain.settings.stack || plain.settings.rug || plain.peaks);
  // 0 stands for no histogram. It cannot clash with a request, since --histogram 0 is refused.
  EXPECT_EQ(plain.settings.histogram_width, 0);
  EXPECT_EQ(plain.dpi, 150);
}

// Stacked panels keep their height as samples are added, unless a height
// is given.
TEST(CommandLine, StackedPicturesGrowWithTheirPanels) {
  // Five stacked panels get 750 pixels, 150 each. Two at that rate would need 300, but the picture
  // stays at the default 500. A given --height of 400 is kept, and without --stack the number of
  // files does not matter.
  const struct {
    std::vector<std::string> args;
    int height;
  } cases[] = {
      {{"a", "b", "--stack"}, 500},
      {{"a", "b", "c", "d", "e", "--stack"}, 750},
      {{"a", "b", "c", "d", "e", "--stack", "--height", "400"}, 400},
      {{"a", "b", "c", "d", "e"}, 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pdplot::parse_command_line(c.args).settings.height, c.height)
        << c.args.size();
  }
}

TEST(CommandLine, DefaultOutputIsTheFirstFileWithSvg) {
  // A .prob ending is dropped from the last part of the path, and .svg is added. Another ending
  // stays, so run1.txt gives run1.txt.svg, and a .prob in a folder's name is left alone. A file
  // called just .prob keeps its whole name, as dropping it would leave nothing before .svg.
  const std::pair<const char*, const char*> cases[] = {
      {"run1.prob", "run1.svg"},
      {"data/run1.prob", "data/run1.svg"},
      {"run1", "run1.svg"},
      {"run1.txt", "run1.txt.svg"},
      {"dir.prob/run1", "dir.prob/run1.svg"},
      {".prob", ".prob.svg"},
      {"data/.prob", "data/.prob.svg"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(pdplot::default_output_name(in), out) << in;
  }
}

TEST(CommandLine, MistakesAreReported) {
  // Several cases sit at an edge: 199 is one below the least width, "600px" starts with a number
  // but does not end with it, 99999999999 does not fit a 32-bit int, "5:5" is an empty range, and
  // "inf" is a word that strtod would accept. The "-2" after --histogram is taken as its value,
  // not as an option, while --rug after --samples is an option and leaves the list empty.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "no profile file given (see pdplot --help)"},
      {{"-o", "x.svg"}, "no profile file given (see pdplot --help)"},
      {{"--colour", "a.prob"}, "unknown option --colour (see pdplot --help)"},
      {{"a.prob", "-o"}, "-o needs a value"},
      {{"a.prob", "--output="}, "--output needs a file name"},
      {{"a.prob", "--no-cumulative=yes"}, "--no-cumulative takes no value"},
      {{"a.prob", "--width", "wide"},
       "--width needs a whole number of pixels from 200 to 20000, not "
       "\"wide\""},
      {{"a.prob", "--width=199"},
       "--width needs a whole number of pixels from 200 to 20000, not \"199\""},
      {{"a.prob", "--height", "600px"},
       "--height needs a whole number of pixels from 200 to 20000, not "
       "\"600px\""},
      {{"a.prob", "--height", "99999999999"},
       "--height needs a whole number of pixels from 200 to 20000, not "
       "\"99999999999\""},
      {{"a.prob", "--xrange", "5"},
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not \"5\""},
      {{"a.prob", "--xrange", "5:5"},
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not "
       "\"5:5\""},
      {{"a.prob", "--xrange=10:-1"},
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not "
       "\"10:-1\""},
      {{"a.prob", "--xrange", "0:inf"},
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not "
       "\"0:inf\""},
      {{"a.prob", "--xrange", ":4"},
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not "
       "\":4\""},
      {{"a.prob", "--histogram", "0"},
       "--histogram needs a bin width above 0 in x units, not \"0\""},
      {{"a.prob", "--histogram", "-2"},
       "--histogram needs a bin width above 0 in x units, not \"-2\""},
      {{"a.prob", "--label", "Zircon"},
       "--label needs NAME=TEXT, not \"Zircon\""},
      {{"a.prob", "--label", "=Zircon"},
       "--label needs NAME=TEXT, not \"=Zircon\""},
      {{"a.prob", "b.prob", "--samples", "a"},
       "--samples gives 1 sample files for 2 profiles; give one for each, in "
       "their order"},
      {{"a.prob", "--samples", "--rug"}, "--samples needs sample file names"},
      {{"a.prob", "--stack=yes"}, "--stack takes no value"},
      {{"a.prob", "--min-pairs", "2"},
       "--min-pairs is for the peaks: give --peaks too"},
      {{"a.prob", "--peaks", "--min-prominence", "1.5"},
       "--min-prominence needs a fraction from 0 to 1, not \"1.5\""},
      {{"a.prob", "--dpi", "5"},
       "--dpi needs a whole number of dots per inch from 10 to 2400, not "
       "\"5\""},
  };
  for (const auto& [args, message] : cases) {
    try {
      pdplot::parse_command_line(args);
      // Reached when the parser returns without throwing. The failure is recorded and the loop
      // goes on, so one run reports all the accepted mistakes.
      ADD_FAILURE() << message << ": accepted";
    } catch (const Error& e) {
      // Made into a std::string so the characters are compared; two const char* would be compared
      // as addresses.
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace plotting
