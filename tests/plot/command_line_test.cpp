/*
 * Checks how a list of arguments, without the program's name, turns into files, an output name and
 * plot settings. Good lists are parsed and their fields compared, input names are mapped to
 * default output names, and bad lists must throw an Error whose text matches exactly.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error.h"

namespace plot {
namespace {

TEST(CommandLine, OptionsAndFiles) {
  // Both ways of giving a value appear, "--width=1000" and "--height 600", with files between the
  // options. After "--" a name that begins with a dash is still a file.
  CommandLine cl = parse_command_line(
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

  CommandLine plain = parse_command_line({"data/run1.prob"});
  EXPECT_EQ(plain.output, "data/run1.svg");
  EXPECT_TRUE(plain.settings.cumulative);
  EXPECT_EQ(plain.settings.width, 800);
  EXPECT_EQ(plain.settings.height, 500);
  EXPECT_TRUE(plain.settings.title.empty());

  EXPECT_TRUE(parse_command_line({"--help"}).help);
  // Help wins over the unknown option after it, which would otherwise throw.
  EXPECT_TRUE(parse_command_line({"a.prob", "-h", "--bogus"}).help);
}

TEST(CommandLine, DefaultOutputIsTheFirstFileWithSvg) {
  // Only a .prob ending on the last part of the path is replaced. A folder called dir.prob stays
  // as it is, and a name that is nothing but .prob gets .svg added.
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
    EXPECT_EQ(default_output_name(in), out) << in;
  }
}

TEST(CommandLine, MistakesAreReported) {
  // The sizes probe the edges: 199 is one below the minimum, "600px" has a valid start but a bad
  // tail, and 99999999999 is too large for a 32-bit int.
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
  };
  for (const auto& [args, message] : cases) {
    try {
      parse_command_line(args);
      // Reached only when the parser returned without throwing.
      ADD_FAILURE() << message << ": accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
}  // namespace plot
