// The built pdplot run as a user runs it: exit status, messages and the
// files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"

namespace plot_test {
namespace {

using TempFolder = test_support::ScratchFolder;
using test_support::RunResult;
using test_support::run_program;

// PDPLOT_EXE has to be defined as a string when this is compiled, and it names the binary that
// these tests start.
const std::string kTool = PDPLOT_EXE;
// Three complete rows of three numbers. The bad.prob written further down starts the same way but
// drops the last number of its second row.
const std::string kRows =
    "   0.000000  0.100000  10.0000\n   1.00000  0.200000  50.0000\n"
    "   2.00000  0.100000  100.000\n";

// The arguments are taken by value, so the tool's path can go in front while the caller's list,
// such as a const table entry, stays as it was.
RunResult pdplot(const TempFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  return run_program(args, folder.path());
}

// The first newline has to be the last character: "a\n" passes, while "a" and "a\nb\n" fail. The
// empty check comes first because back() on an empty string is undefined.
bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' &&
         text.find('\n') == text.size() - 1;
}

struct Failure {
  const char* why;
  std::vector<std::string> args;
  const char* message;  // the whole of standard error
};

// Each failure: status 1, one line on standard error, and the folder holds
// what it held before: no plot, no temporary file, the old plot untouched.
TEST(PdplotFailures, OneLineStatusOneAndNothingWritten) {
  // Where good.prob comes first, the mistake follows a valid input, so a plot written too early
  // would show up in the folder listing. The bad.prob case gives no -o, so such a plot would go by
  // the default name, good.svg.
  const Failure cases[] = {
      {"missing file",
       {"good.prob", "missing.prob", "-o", "out.svg"},
       "pdplot: cannot read missing.prob: No such file or directory\n"},
      {"folder as input", {"sub"}, "pdplot: cannot read sub: Is a directory\n"},
      {"bad line, named with file and line",
       {"good.prob", "bad.prob"},
       "pdplot: bad.prob:2: expected three numbers, found \"   1.00000  "
       "0.200000\"\n"},
      {"output in a missing folder",
       {"good.prob", "-o", "nowhere/out.svg"},
       "pdplot: cannot write nowhere/out.svg: No such file or directory\n"},
      {"output over a folder",
       {"good.prob", "-o", "sub"},
       "pdplot: cannot write sub: Is a directory\n"},
      {"no file",
       {"--title", "x"},
       "pdplot: no profile file given (see pdplot --help)\n"},
      {"unknown option",
       {"--log", "good.prob"},
       "pdplot: unknown option --log (see pdplot --help)\n"},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so nothing left by one run can change the listing or the old
    // plot seen by the next.
    TempFolder folder;
    folder.write("good.prob", kRows);
    folder.write("bad.prob",
                 "   0.000000  0.100000  10.0000\n   1.00000  0.200000\n");
    // Only the first case names this file as its output; in the others it must survive simply
    // because it is there.
    folder.write("out.svg", "old plot");
    ::mkdir(folder.file("sub").c_str(), 0755);
    // Taken after the last setup step, since the comparison below treats every later name as
    // something the program left behind.
    auto before = folder.names();

    RunResult r = pdplot(folder, c.args);
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.err, c.message) << c.why;
    EXPECT_TRUE(one_line(r.err)) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    EXPECT_EQ(folder.names(), before) << c.why;
    // The list of names can't show an overwritten file, so the old plot's content is compared as
    // well.
    EXPECT_EQ(folder.read("out.svg"), "old plot") << c.why;
  }
}

// The newline in the name is expected back as '?'. Printed raw, it would split the message into
// two lines.
TEST(PdplotFailures, ControlCharactersInANameStayOnOneLine) {
  TempFolder folder;
  RunResult r = pdplot(folder, {"two\nlines.prob"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdplot: cannot read two?lines.prob: No such file or directory\n");
}

TEST(Pdplot, WritesBesideTheFirstFileByDefault) {
  TempFolder folder;
  ::mkdir(folder.file("data").c_str(), 0755);
  folder.write("data/run1.prob", kRows);
  folder.write("run2.prob", kRows);
  RunResult r = pdplot(folder, {"data/run1.prob", "run2.prob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  // The plot belongs in data, next to the first input, so the top folder must gain neither
  // run1.svg nor run2.svg.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"data", "run2.prob"}));
  std::string svg = folder.read("data/run1.svg");
  // Searching backwards from position 0 can only match at the very start, so this is a "begins
  // with" test.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">run1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">run2</text>"), std::string::npos);
  // The usual permissions, not those of a private temporary file.
  struct stat st {};
  ASSERT_EQ(::stat(folder.file("data/run1.svg").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put straight back. With a mask
  // of 022 the plot should have mode 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Pdplot, ReplacesAnOldPlotWhole) {
  TempFolder folder;
  folder.write("run1.prob", kRows);
  // One MiB of filler: if the new plot were written over a longer old one without cutting it, a
  // tail of x's would remain.
  folder.write("plot.svg", std::string(1 << 20, 'x'));
  RunResult r = pdplot(folder, {"-o", "plot.svg", "run1.prob"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string svg = folder.read("plot.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  // Eleven x's in a row, because a single x also occurs in ordinary SVG attributes.
  EXPECT_EQ(svg.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"plot.svg", "run1.prob"}));
}

// A link keeps pointing at the plot; a pipe gets the plot, not a rename.
TEST(Pdplot, WritesThroughLinksAndIntoPipes) {
  TempFolder folder;
  folder.write("run1.prob", kRows);
  folder.write("real.svg", "old plot");
  // The target is relative, so it is resolved from the folder that holds the link.
  ASSERT_EQ(::symlink("real.svg", folder.file("link.svg").c_str()), 0);
  RunResult r = pdplot(folder, {"run1.prob", "-o", "link.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and never report a link.
  ASSERT_EQ(::lstat(folder.file("link.svg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(folder.read("real.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"link.svg", "real.svg", "run1.prob"}));

  RunResult piped = pdplot(folder, {"run1.prob", "-o", "/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // The same input must give the same bytes as the earlier run, so a plot that contained its
  // output name or the time would fail here.
  EXPECT_EQ(piped.out, folder.read("real.svg"));
}

// NaN and infinite rows, CR line ends, a file with nothing to draw: a plot,
// not an error.
TEST(Pdplot, NaNRowsAndOtherLineEndsArePlotted) {
  TempFolder folder;
  folder.write("cr.prob",
               "   0.000000  0.100000  10.0000\r   1.00000  NaN  NaN\r"
               "   2.00000  0.100000  100.000\r");
  folder.write("crlf.prob",
               "   0.000000  INF  -INF\r\n   1.00000  0.2  50.\r\n");
  // With no drawable number in either row, this file is the one expected to be marked "(empty)" in
  // its label; the other two keep plain names.
  folder.write("nan.prob", "   0.000000  -NaN  -NaN\n   1.00000  -NaN  -NaN\n");
  RunResult r =
      pdplot(folder, {"cr.prob", "crlf.prob", "nan.prob", "-o", "p.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string svg = folder.read("p.svg");
  EXPECT_NE(svg.find(">cr</text>"), std::string::npos);
  EXPECT_NE(svg.find(">crlf</text>"), std::string::npos);
  EXPECT_NE(svg.find(">nan (empty)</text>"), std::string::npos);
}

TEST(Pdplot, HelpGoesToStandardOutput) {
  TempFolder folder;
  RunResult r = pdplot(folder, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out.rfind("Usage: pdplot [options] FILE.prob [FILE.prob ...]\n", 0),
      0u);
  for (const char* option :
       {"-o", "--title", "--no-cumulative", "--width", "--height"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace plot_test
