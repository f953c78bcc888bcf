// The console dialogue and the files of a normal run, byte for byte.
#include <string>
#include <vector>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Runs the tool as a user at the console would: a sample goes into a Workdir, the typed answers go
// in as one string, and output, error text, status and profile are compared with what is expected.
// One pass takes three answers, the sample name, xmin and xmax, and writes a profile called after
// the sample with .prob added; stop in place of a name ends the run. Several tests pick rows by
// index and so rest on the grid, which starts at xmin and moves in equal steps of range/2048 while
// the range is at most 400.
TEST(Dialogue, WorkedExampleShowsEveryLineAndWritesTheProfile) {
  Workdir dir;
  dir.write("run1", "10.0 2.0\n12.5 1.5\n");
  ToolRun run = dir.run("run1\n0\n20\nstop\n");
  std::string expected = banner +
                         pass(lines({" input:   10.0000  2.00000",
                                     " input:   12.5000  1.50000"})) +
                         name_prompt + finished;
  EXPECT_SAME_TEXT(run.out, expected, "stdout");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_SAME_TEXT(dir.read("run1.prob"), Workdir::fixture("run1.prob"),
                   "run1.prob");
}

// The bytes are compared as typed, so stopper ends the run, while another case or a leading blank
// turns the answer into a sample name and the run fails at the OPEN.
TEST(Dialogue, OnlyTheFirstFourBytesAreTheStopWord) {
  struct Case {
    const char* answer;
    bool stops;
  };
  const Case cases[] = {
      {"stop", true},  {"stopper", true}, {"stop now", true},
      {"Stop", false}, {"STOP", false},   {" stop", false},
  };
  for (const Case& c : cases) {
    Workdir dir;
    ToolRun run = dir.run(std::string(c.answer) + "\n");
    if (c.stops) {
      EXPECT_EQ(run.out, banner + name_prompt + finished) << c.answer;
      EXPECT_EQ(run.status, 0) << c.answer;
      EXPECT_EQ(run.err, "") << c.answer;
    } else {
      // Taken as a file name that does not exist.
      EXPECT_EQ(run.status, 255) << c.answer;
      EXPECT_NE(run.err.find("OPEN(UNIT=10,..."), std::string::npos)
          << c.answer;
    }
  }
}

TEST(Dialogue, FinalStopWithoutLineEndStillEndsTheRun) {
  Workdir dir;
  ToolRun run = dir.run("stop");
  EXPECT_EQ(run.out, banner + name_prompt + finished);
  EXPECT_EQ(run.status, 0);
}

// The name field holds 30 characters, and .prob goes after the last one that is not blank. Typing
// long30 and then tail therefore gives the sample long30 and the profile long30.prob, as long30
// alone does.
TEST(Dialogue, ProfileNameDropsTrailingBlanksOfTheField) {
  struct Case {
    std::string typed;
    std::string sample_file;
    std::string profile_file;
  };
  const std::string long30 = "abcdefghijklmnopqrstuvwxyz0123";
  const Case cases[] = {
      {"s1   ", "s1", "s1.prob"},
      {"  s2", "s2", "s2.prob"},  // leading blanks are dropped at the OPEN
      {long30 + "tail", long30, long30 + ".prob"},
      {long30, long30, long30 + ".prob"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write(c.sample_file, "1 1\n");
    ToolRun run = dir.run(c.typed + "\n0\n1\nstop\n");
    EXPECT_EQ(run.status, 0) << c.typed << run.err;
    EXPECT_TRUE(dir.exists(c.profile_file)) << c.typed;
  }
}

TEST(Dialogue, EmptySampleGivesNegativeNaNRows) {
  Workdir dir;
  dir.write("empty", "");
  ToolRun run = dir.run("empty\n0\n20\nstop\n");
  EXPECT_EQ(run.out, banner + pass("") + name_prompt + finished);
  std::vector<std::string> rows = split_lines(dir.read("empty.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  EXPECT_EQ(rows.front(), "   0.000000 -NaN -NaN");
  // The end of the range gets no row of its own: the last x is 20 - 20/2048 = 19.9902.
  EXPECT_EQ(rows.back(), "   19.9902 -NaN -NaN");
}

TEST(Dialogue, ZeroErrorGivesNaNWhoseSignFollowsTheFirstSuchPair) {
  Workdir dir;
  // x = 0.5 hits the value exactly at the row x = 0.5: a positive NaN there.
  dir.write("zero", "0.5 0\n1 1\n");
  ToolRun run = dir.run("zero\n0\n1\nstop\n");
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> rows = split_lines(dir.read("zero.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  EXPECT_EQ(rows[0], "   0.000000 -NaN -NaN");
  // Steps of 1/2048 are exact in binary, so row 1024 is exactly 1024/2048 = 0.5 and the hit on the
  // value does not depend on rounding.
  EXPECT_EQ(rows[1024], "   0.500000  NaN  NaN");
  EXPECT_EQ(rows[1025], "   0.500488 -NaN -NaN");
}

TEST(Dialogue, OnePairStandardNormal) {
  Workdir dir;
  dir.write("unit", "0 1\n");
  ToolRun run = dir.run("unit\n-1\n1\nstop\n");
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> rows = split_lines(dir.read("unit.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  // One error away from the value the density is exp(-0.5)/sqrt(2 pi) = 0.241971. The third column
  // starts with 2.3 because 100 * 0.241971 * 2/2048 = 0.02363.
  EXPECT_EQ(rows[0].substr(0, 25), "  -1.00000  0.241971  2.3");
  EXPECT_EQ(rows[1024].substr(0, 21), "   0.000000  0.398942");
}

TEST(Dialogue, GridRowCounts) {
  struct Case {
    const char* range;
    size_t rows;
    const char* last_x;
  };
  // A range up to 400 is cut into 2048 steps and a wider one into 16384: 400 ends at 400 -
  // 400/2048 = 399.805, 500 at 500 - 500/16384 = 499.969. From 0.1 to 0.7 rounding leaves the sum
  // of 2048 steps just below xmax, which adds a row. Equal or reversed bounds still give the row
  // at xmin, and so does a width of 6E38, which single precision cannot hold.
  const Case cases[] = {
      {"0\n400", 2048, "   399.805"},
      {"0\n400.00003", 16384, "   399.976"},
      {"0\n500", 16384, "   499.969"},
      {"0.1\n0.7", 2049, "   0.699983"},
      {"5\n5", 1, "   5.00000"},
      {"5\n1", 1, "   5.00000"},
      {"-3E38\n3E38", 1, "  -3.000000E+38"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("g", "1 1\n");
    ToolRun run = dir.run(std::string("g\n") + c.range + "\nstop\n");
    ASSERT_EQ(run.status, 0) << c.range;
    std::vector<std::string> rows = split_lines(dir.read("g.prob"));
    ASSERT_EQ(rows.size(), c.rows) << c.range;
    EXPECT_EQ(rows.back().substr(0, std::string(c.last_x).size()), c.last_x)
        << c.range;
  }
}

// With an error of 0.0002 the density at 0 is about 0.398942/0.0002 = 1995, so a single step of
// 2/2048 adds about 195 percent. The cap has to hold from row 1024, where x is 0.
TEST(Dialogue, CumulativeIsCappedAtOneHundred) {
  Workdir dir;
  dir.write("narrow", "0 0.0002\n");
  ToolRun run = dir.run("narrow\n-1\n1\nstop\n");
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> rows = split_lines(dir.read("narrow.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  for (size_t i = 1024; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].substr(rows[i].size() - 9), "  100.000") << i;
  }
}

TEST(Dialogue, SeveralSamplesInOneRunAndAShorterProfileReplacesALongerOne) {
  Workdir dir;
  dir.write("a", "1 1\n");
  dir.write("b", "2 1\n3 1\n");
  // The 2048 new rows would need about 97 characters each to cover these bytes, so a rewrite that
  // kept the old length would leave some x behind.
  dir.write("b.prob", std::string(200000, 'x'));
  ToolRun run = dir.run("a\n0\n2\nb\n0\n2\nstop\n");
  EXPECT_EQ(run.out, banner + pass(" input:   1.00000  1.00000\n") +
                         pass(lines({" input:   2.00000  1.00000",
                                     " input:   3.00000  1.00000"})) +
                         name_prompt + finished);
  std::string profile = dir.read("b.prob");
  EXPECT_EQ(split_lines(profile).size(), 2048u);
  EXPECT_EQ(profile.find('x'), std::string::npos);
}

// A second pass that went on from the end of the sample would find no pairs: its echo would be
// missing and its rows would be NaN, as for an empty sample.
TEST(Dialogue, SameSampleTwiceIsReadAgainFromItsStart) {
  Workdir dir;
  dir.write("s", "1 1\n");
  ToolRun run = dir.run("s\n0\n2\ns\n0\n2\nstop\n");
  std::string one = pass(" input:   1.00000  1.00000\n");
  EXPECT_EQ(run.out, banner + one + one + name_prompt + finished);
  EXPECT_EQ(split_lines(dir.read("s.prob"))[0].find("NaN"), std::string::npos);
}

TEST(Dialogue, SlashAtARangePromptKeepsThePreviousBound) {
  Workdir dir;
  dir.write("s", "1 1\n");
  // The first pass leaves xmin at its start value 0; the second keeps xmax 2.
  ToolRun run = dir.run("s\n/\n2\ns\n1\n/\nstop\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> rows = split_lines(dir.read("s.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  EXPECT_EQ(rows[0].substr(0, 10), "   1.00000");
  EXPECT_EQ(rows.back().substr(0, 10), "   1.99951");
}

TEST(Dialogue, NewProfileFileTakesPermissionsReducedByTheMask) {
  const mode_t masks[] = {022, 002, 077};
  for (mode_t mask : masks) {
    Workdir dir;
    dir.write("s", "1 1\n");
    RunOptions options;
    options.umask = mask;
    ASSERT_EQ(dir.run("s\n0\n2\nstop\n", options).status, 0);
    EXPECT_EQ(dir.mode("s.prob"), 0664 & ~mask) << mask;
  }
}

}  // namespace
}  // namespace e2e
