// Whatever a sample holds, the run ends with its profile or its report:
// endless walks, samples beyond 500,000 pairs, long and binary lines, odd
// names.
#include <random>
#include <string>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

TEST(Hardening, AWalkWhoseStepIsLostInRoundingEndsWithAWarning) {
  struct Case {
    const char* range;
    size_t rows;
    const char* last_x;
    const char* warning;
  };
  const Case cases[] = {
      {"10000000\n10000100", 1, "   1.000000E+07",
       "Warning: grid step too small for single precision; profile ends at x = "
       "1.000000E+07\n"},
      {"3E38\n-3E38", 2, "  -INF",
       "Warning: grid step too small for single precision; profile ends at x = "
       "-INF\n"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("s", "1 1\n");
    // The run goes on with the next sample after the warning.
    ToolRun run = dir.run(std::string("s\n") + c.range + "\ns\n0\n1\nstop\n");
    EXPECT_EQ(run.status, 0) << c.range;
    EXPECT_EQ(run.err, c.warning) << c.range;
    std::string one = pass(" input:   1.00000  1.00000\n");
    EXPECT_EQ(run.out, banner + one + one + name_prompt + finished) << c.range;
    // The second pass wrote the file again; the first is checked on its own.
    Workdir first;
    first.write("s", "1 1\n");
    first.run(std::string("s\n") + c.range + "\nstop\n");
    std::vector<std::string> rows = split_lines(first.read("s.prob"));
    ASSERT_EQ(rows.size(), c.rows) << c.range;
    EXPECT_EQ(rows.back().substr(0, std::string(c.last_x).size()), c.last_x);
  }
}

TEST(Hardening, SamplesBeyondFiveHundredThousandPairsAreReadWhole) {
  Workdir dir;
  std::string sample;
  for (int i = 0; i < 600000; ++i) sample += i < 500000 ? "1 1\n" : "3 1\n";
  dir.write("big", sample);
  ToolRun run = dir.run("big\n0\n4\nstop\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(split_lines(run.out).size(), 600000u + 13u);
  // A sixth of the pairs sit at 3: at x = 3 the density is
  // (5 g(2) + g(0)) / 6 for the standard normal g, 0.11148 but for the
  // rounding of the long single-precision sum.
  std::vector<std::string> rows = split_lines(dir.read("big.prob"));
  ASSERT_EQ(rows.size(), 2048u);
  ASSERT_EQ(rows[1536].substr(0, 10), "   3.00000");
  EXPECT_NEAR(std::stod(rows[1536].substr(10, 10)), 0.11148, 0.0005);
}

TEST(Hardening, NoMemoryForTheSampleTableEndsInAReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot start under a memory limit";
#endif
  Workdir dir;
  std::string sample;
  for (int i = 0; i < 1200000; ++i) sample += "1 1\n";
  dir.write("big", sample);
  RunOptions options;
  options.address_space_limit = size_t{16} << 20;
  ToolRun run = dir.run("big\n0\n2\nstop\n", options);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err,
            "? QORVATH Runtime Error:\n? Runtime memory allocation fails\n");
}

TEST(Hardening, LongAndBinaryLinesEndInAProfileOrAReport) {
  std::mt19937 rng(5);
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(rng() % 256);
  struct Case {
    const char* name;
    std::string sample;
    int status;
    const char* in_err;  // part of standard error, or "" for none
  };
  const Case cases[] = {
      {"a line of a million blanks before the pair",
       std::string(1 << 20, ' ') + "1 2\n", 0, ""},
      {"ten megabytes of digits without a line end",
       std::string(10 << 20, '1') + " 1", 0, ""},
      {"ten megabytes of letters", std::string(10 << 20, 'x') + "\n", 255,
       "Illegal character in numeric input"},
      {"binary bytes", binary, 255, "Illegal character in numeric input"},
      {"NUL bytes inside a value",
       std::string("1\0"
                   "5 2\n",
                   6),
       255, "Illegal character in numeric input"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("s", c.sample);
    ToolRun run = dir.run("s\n0\n4\nstop\n");
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    if (*c.in_err == '\0') {
      EXPECT_EQ(run.err, "") << c.name;
    } else {
      EXPECT_NE(run.err.find(c.in_err), std::string::npos)
          << c.name << ": " << run.err;
    }
    EXPECT_TRUE(dir.exists("s.prob")) << c.name;
  }
}

TEST(Hardening, OddSampleNames) {
  {
    // Bytes above 127 name the file byte for byte.
    Workdir dir;
    dir.write(
        "donn\xc3\xa9"
        "es",
        "1 1\n");
    ToolRun run = dir.run(
        "donn\xc3\xa9"
        "es\n0\n2\nstop\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        dir.exists("donn\xc3\xa9"
                   "es.prob"));
  }
  {
    // No file name can hold a NUL byte: the name is refused, not cut short.
    Workdir dir;
    dir.write("ab", "1 1\n");
    ToolRun run = dir.run(std::string("ab\0cd\n0\n2\nstop\n", 16));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err,
              "? QORVATH Runtime Error:\n? Bad file specification\n? "
              "OPEN(UNIT=10,...\n");
    EXPECT_FALSE(dir.exists("ab.prob"));
  }
}

}  // namespace
}  // namespace e2e
