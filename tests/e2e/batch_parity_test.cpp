// pdprofile --range reads what the dialogue reads: the range by the tool's
// own reading of a real, in every form the dialogue takes, and sample lines
// of any length; each profile the dialogue's bytes, the dialogue run beside
// it as a child process.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tool_runner.h"

namespace e2e {
namespace {

struct ParityCase {
  const char* why;
  std::string sample;
  const char* low;   // the dialogue's answer for xmin, and LOW
  const char* high;  // for xmax, and HIGH
};

const std::string kLongBlanks(std::size_t{3} << 20, ' ');

const ParityCase kParityCases[] = {
    {"a bound a correctly rounded double would round another way", "970 5\n",
     "968.6430358886719", "1000"},
    {"a plus sign", "10 2\n", "+0", "20"},
    {"an exponent", "10 2\n", "0", "2e1"},
    {"a d exponent", "10 2\n", "0", "2d1"},
    {"a D exponent", "10 2\n", "0", "2D1"},
    {"a q exponent", "10 2\n", "0", "2q1"},
    {"a point and no fraction", "10 2\n", "0", "20."},
    {"an exponent after a sign alone", "10 2\n", "0", "1.5+1"},
    {"blanks around the numbers", "10 2\n", " 0", "20 "},
    {"a pair and 3 MB of blanks on its line", "10 2" + kLongBlanks + "\n12 1\n",
     "0", "20"},
    {"a line of 3 MB of blanks between pairs",
     "10 2\n" + kLongBlanks + "\n12 1\n", "0", "20"},
};

TEST(BatchParity, TheRangeAndTheSampleAreReadAsTheDialogueReadsThem) {
  for (const ParityCase& c : kParityCases) {
    SCOPED_TRACE(c.why);
    // The dialogue's profile first, then the batch's over it.
    Workdir dir;
    dir.write("s", c.sample);
    ToolRun asked =
        dir.run(std::string("s\n") + c.low + "\n" + c.high + "\nstop\n");
    ASSERT_EQ(asked.status, 0) << asked.err;
    const std::string dialogues = dir.read("s.prob");
    RunOptions options;
    options.args = {"--range", std::string(c.low) + ":" + c.high, "s"};
    ToolRun run = dir.run("", options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_SAME_TEXT(dir.read("s.prob"), dialogues, "s.prob");
  }
}

TEST(BatchParity, TheCaseOfTheRoundedBoundGivesTheDialoguesDensity) {
  Workdir dir;
  dir.write("s", "970 5\n");
  RunOptions options;
  options.args = {"--range=968.6430358886719:1000", "s"};
  ASSERT_EQ(dir.run("", options).status, 0);
  std::string profile = dir.read("s.prob");
  EXPECT_EQ(profile.substr(0, profile.find('\n')),
            "   968.643  7.690340E-02  0.117747");
}

// What the batch refuses, each in one line, and what it cannot write.
std::string range_refusal(const std::string& text) {
  return "pdprofile: --range needs LOW:HIGH, two numbers with LOW below "
         "HIGH, not \"" +
         text + "\"\n";
}

TEST(BatchParity, RefusalsAreOneLine) {
  const struct {
    const char* why;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"two values in one bound",
       {"--range", "1,2:20", "s"},
       range_refusal("1,2:20")},
      {"a bound beyond single precision",
       {"--range", "0:1e39", "s"},
       range_refusal("0:1e39")},
      {"a NaN bound", {"--range", "nan:3", "s"}, range_refusal("nan:3")},
      {"/dev/zero, a line without end",
       {"--range", "0:5", "/dev/zero"},
       "pdprofile: /dev/zero:1: NUL bytes on a line longer than 1 MB: not a "
       "text file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Workdir dir;
    dir.write("s", "1 1\n");
    RunOptions options;
    options.args = c.args;
    ToolRun run = dir.run("", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(BatchParity, AFullStandardOutputIsSaidToBeThat) {
  Workdir dir;
  dir.write("s", "1 1\n");
  test_support::RunResult run = test_support::run_program(
      {"bash", "-c",
       std::string("'") + PDPROFILE_EXE + "' --range 0:5 s > /dev/full"},
      dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "pdprofile: cannot write to standard output: No space left on "
            "device\n");
}

}  // namespace
}  // namespace e2e
