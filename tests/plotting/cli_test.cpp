// The built pdplot run as a user runs it: exit status, messages and the
// files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "file_text.h"
#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/sample_file.h"
#include "scratch_folder.h"

namespace plot_test {
namespace {

using TempFolder = test_support::ScratchFolder;
using test_support::run_program;
using test_support::RunResult;

// Held as a std::string so the shell test further down can join it to a redirection with +.
const std::string kTool = PDPLOT_EXE;
const std::string kRows =
    "   0.000000  0.100000  10.0000\n   1.00000  0.200000  50.0000\n"
    "   2.00000  0.100000  100.000\n";

// args is taken by value because the tool's own path has to go in front as the first word. The run
// gets the scratch folder's path, so relative names in args, such as good.prob, are found there.
RunResult pdplot(const TempFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  return run_program(args, folder.path());
}

std::string fixture(const std::string& name) {
  return test_support::slurp(std::string(PLOT_FIXTURES) + "/" + name);
}

// The first line end must also be the last character. For "a\nb\n" the first is at 1 and the last
// at 3, so it fails. The empty test comes first because back() on an empty string is undefined.
bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' &&
         text.find('\n') == text.size() - 1;
}

// `word` `count` times, then `more`.
std::vector<std::string> many_args(const std::string& word, std::size_t count,
                                   std::vector<std::string> more) {
  // many_args("good.prob", 420, {"--stack"}) gives 421 words: the name 420 times, then the option.
  std::vector<std::string> args(count, word);
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One refused run: args are the words after the tool's name, why is printed beside a failed check
// to tell the cases apart, and message is compared in full, with its "pdplot: " prefix and line
// end.
struct Failure {
  const char* why;
  std::vector<std::string> args;
  const char* message;  // the whole of standard error
};

// Each failure: status 1, one line on standard error, and the folder holds
// what it held before: no plot, no temporary file, the old plot untouched.
TEST(PdplotFailures, OneLineStatusOneAndNothingWritten) {
  // The names used here are set up in the loop below, apart from those that have to be missing:
  // missing.prob, nowhere and none. A new case that needs another file must have it written there,
  // and since the setup is shared, the file is then present for the other cases too.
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
      {"output named as a profile",
       {"good.prob", "-o", "new.prob"},
       "pdplot: will not write a picture to new.prob: names ending in .prob "
       "are kept for profiles\n"},
      {"output is an input under another name",
       {"good.prob", "-o", "link.svg"},
       "pdplot: will not write the picture over good.prob, one of its "
       "inputs: give another -o\n"},
      {"output is a sample file read",
       {"zircon_a.prob", "--rug", "-o", "./zircon_a"},
       "pdplot: will not write the picture over zircon_a, the sample of "
       "zircon_a.prob: give another -o\n"},
      {"another sample of the same count",
       {"zircon_a.prob", "--samples", "zircon_b", "--rug"},
       "pdplot: zircon_b is not the sample of zircon_a.prob: its 3 pairs do "
       "not make it (zircon_a.prob:1 reads \"0.000000 2.230504E-05 "
       "2.178226E-05\", theirs \"0.000000 8.243498E-09 8.050291E-09\"); "
       "give --samples in the profiles' order\n"},
      {"a sample of another count",
       {"zircon_a.prob", "--samples", "short", "--histogram", "2"},
       "pdplot: short is not the sample of zircon_a.prob: its 2 pairs do not "
       "make it (zircon_a.prob:1 reads \"0.000000 2.230504E-05 "
       "2.178226E-05\", theirs \"0.000000 3.345756E-05 3.267340E-05\"); "
       "give --samples in the profiles' order\n"},
      {"output is the sample beside a profile, even unread",
       {"good.prob", "-o", "good"},
       "pdplot: will not write the picture over good, the sample of "
       "good.prob: give another -o\n"},
      {"a format pdplot does not write",
       {"good.prob", "-o", "out.JPG"},
       "pdplot: cannot write out.JPG: pdplot writes .svg, .png or .pdf "
       "pictures, not .jpg\n"},
      {"resolution for a picture without pixels",
       {"good.prob", "--dpi", "300", "-o", "out.svg"},
       "pdplot: --dpi is for PNG pictures, and out.svg is not one\n"},
      {"stacked panels too many for the height",
       {"good.prob", "good.prob", "good.prob", "good.prob", "good.prob",
        "--stack", "--height", "250"},
       "pdplot: --stack: 5 panels do not fit in a height of 250 pixels; give "
       "--height 332 or more\n"},
      {"bad range",
       {"good.prob", "--xrange", "2:1"},
       "pdplot: --xrange needs LOW:HIGH, two numbers with LOW below HIGH, "
       "not \"2:1\"\n"},
      {"unknown label",
       {"good.prob", "--label", "goood=Zircons"},
       "pdplot: --label goood: no profile of that name is plotted\n"},
      {"label of two profiles",
       {"good.prob", "sub/good.prob", "--label", "good=Zircons"},
       "pdplot: --label good: 2 profiles have that name; give the path of "
       "the one meant\n"},
      {"fewer sample files than profiles",
       {"good.prob", "sub/good.prob", "--samples", "good", "--rug"},
       "pdplot: --samples gives 1 sample files for 2 profiles; give one for "
       "each, in their order\n"},
      {"a sample pdprofile would refuse, named with file and line",
       {"good.prob", "--samples", "header", "--rug"},
       "pdplot: header:1: Illegal character in numeric input\n"},
      {"a missing sample file",
       {"good.prob", "--samples", "none", "--histogram", "1"},
       "pdplot: cannot read none: No such file or directory\n"},
      {"no sample beside the profile",
       {"sub/good.prob", "--rug"},
       "pdplot: --rug needs the sample file of sub/good.prob: give "
       "--samples, or keep the sample good beside its profile\n"},
      {"a profile that never ends a line",
       {"good.prob", "/dev/zero", "-o", "out.svg"},
       "pdplot: /dev/zero:1: line longer than 1 MB\n"},
      {"a sample that never ends a line",
       {"good.prob", "--samples", "/dev/zero", "--rug"},
       "pdplot: /dev/zero:1: line longer than 1 MB\n"},
      {"stacked panels beyond the tallest picture",
       many_args("good.prob", 420, {"--stack"}),
       "pdplot: --stack: 420 panels do not fit in a height of 20000 pixels; "
       "the tallest picture, --height 20000, holds 398; plot the samples in "
       "groups of 398 or fewer\n"},
  };
  // Each case gets a new folder, so a file wrongly written or changed by one run cannot alter the
  // result of the next. The checks are EXPECTs, so one failing case does not hide the others.
  for (const auto& c : cases) {
    TempFolder folder;
    folder.write("good.prob", kRows);
    // The second row has two numbers, which is why the message names bad.prob:2 and quotes that
    // row with its leading spaces.
    folder.write("bad.prob",
                 "   0.000000  0.100000  10.0000\n   1.00000  0.200000\n");
    // An earlier plot stands at out.svg before each run. A run that opened its output before
    // finding the mistake in its input would empty this file, and the comparison after the run
    // would show it.
    folder.write("out.svg", "old plot");
    // The sample of good.prob is looked for under the same name without .prob. The case with "-o
    // good" needs this file to exist and be refused as output, although that run asks for no rug
    // or histogram.
    folder.write("good", "1.0 0.5\n1.5 0.5\n");
    // The profile and its sample come from fixtures because the tool recomputes rows from the
    // pairs and compares them. zircon_b has as many pairs as zircon_a, so a check by count alone
    // would let it through.
    for (const char* name : {"zircon_a.prob", "zircon_a", "zircon_b"})
      folder.write(name, fixture(name));
    // Two pairs, where zircon_b has three: the mismatch case for a different count.
    folder.write("short", "9.6 1.2\n8.0 2.0\n");
    // Words where numbers belong, on the first line, so the message points to header:1.
    folder.write("header", "age err\n1.0 0.5\n");
    // The link's name ends in .svg and so passes the rule about names kept for profiles. The run
    // can be refused just by finding that link.svg and good.prob are the same file.
    folder.symlink("link.svg", "good.prob");
    ::mkdir(folder.file("sub").c_str(), 0755);
    // Shares the name good with the profile above, which makes --label good ambiguous. No sample
    // is put beside it in sub, which the --rug case without --samples relies on.
    folder.write("sub/good.prob", kRows);
    // Taken once the setup is complete and just before the run, so a difference afterwards comes
    // from the tool.
    auto before = folder.names();

    RunResult r = pdplot(folder, c.args);
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.err, c.message) << c.why;
    // The text already has to equal the table's message, so this holds the messages in the table
    // themselves to one line.
    EXPECT_TRUE(one_line(r.err)) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    // Catches a new plot, a temporary file left behind or a file removed. Changed contents do not
    // show in the names, hence the reads that follow.
    EXPECT_EQ(folder.names(), before) << c.why;
    EXPECT_EQ(folder.read("out.svg"), "old plot") << c.why;
    // In the link.svg case, writing through the link would replace this profile while the list of
    // names stayed the same.
    EXPECT_EQ(folder.read("good.prob"), kRows) << c.why;
    EXPECT_EQ(folder.read("good"), "1.0 0.5\n1.5 0.5\n") << c.why;
  }
}

// The folder is empty, so the run fails on a missing file whose name holds a line end. The message
// shows it as "?", which keeps one failure to one line for scripts that read standard error.
TEST(PdplotFailures, ControlCharactersInANameStayOnOneLine) {
  TempFolder folder;
  RunResult r = pdplot(folder, {"two\nlines.prob"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdplot: cannot read two?lines.prob: No such file or directory\n");
}

// With no -o, the first profile decides both folder and name: data/run1.prob gives data/run1.svg,
// although run2.prob lies elsewhere.
TEST(Pdplot, WritesBesideTheFirstFileByDefault) {
  TempFolder folder;
  ::mkdir(folder.file("data").c_str(), 0755);
  folder.write("data/run1.prob", kRows);
  folder.write("run2.prob", kRows);
  RunResult r = pdplot(folder, {"data/run1.prob", "run2.prob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  // The list has data but not what is inside it. It shows that nothing was left beside run2.prob;
  // the plot itself is read from data below.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"data", "run2.prob"}));
  std::string svg = folder.read("data/run1.svg");
  // rfind with position 0 can match at the very start alone, so this asks whether the text begins
  // with "<?xml".
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">run1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">run2</text>"), std::string::npos);
  // The usual permissions, not those of a private temporary file.
  struct stat st {};
  ASSERT_EQ(::stat(folder.file("data/run1.svg").c_str(), &st), 0);
  // umask() returns the old mask only by setting a new one, so it is set to 0 and put back at
  // once. With a mask of 022 the plot should have 0666 & ~022 = 0644, where a file from mkstemp
  // would have 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Pdplot, ReplacesAnOldPlotWhole) {
  TempFolder folder;
  folder.write("run1.prob", kRows);
  // A mebibyte of x, so that a new plot written over the start of the old one without cutting it
  // off would leave a long tail behind.
  folder.write("plot.svg", std::string(1 << 20, 'x'));
  RunResult r = pdplot(folder, {"-o", "plot.svg", "run1.prob"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string svg = folder.read("plot.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  // Eleven x in a row. A single x would be found in ordinary SVG, in attributes such as x="10".
  EXPECT_EQ(svg.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"plot.svg", "run1.prob"}));
}

// A link keeps pointing at the plot; a pipe gets the plot, not a rename.
TEST(Pdplot, WritesThroughLinksAndIntoPipes) {
  TempFolder folder;
  folder.write("run1.prob", kRows);
  folder.write("real.svg", "old plot");
  // The target is relative and so is resolved from the link's own folder, where real.svg lies.
  ASSERT_EQ(::symlink("real.svg", folder.file("link.svg").c_str()), 0);
  RunResult r = pdplot(folder, {"run1.prob", "-o", "link.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  // lstat looks at the link itself. stat would follow it and report a regular file, even if the
  // link were still in place.
  ASSERT_EQ(::lstat(folder.file("link.svg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(folder.read("real.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"link.svg", "real.svg", "run1.prob"}));

  // Renaming a finished temporary file onto /dev/stdout could not deliver the plot to the reader.
  // Equal text also shows that the same input gives the same picture, whatever the output is
  // called.
  RunResult piped = pdplot(folder, {"run1.prob", "-o", "/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, folder.read("real.svg"));
}

// NaN and infinite rows, CR line ends, a file with nothing to draw: a plot,
// not an error.
TEST(Pdplot, NaNRowsAndOtherLineEndsArePlotted) {
  TempFolder folder;
  // Lone CR characters end these lines, and the NaN row stands between two good ones.
  folder.write("cr.prob",
               "   0.000000  0.100000  10.0000\r   1.00000  NaN  NaN\r"
               "   2.00000  0.100000  100.000\r");
  // CR LF line ends, with infinities in one row and a number ending in a bare point, "50.", in the
  // next.
  folder.write("crlf.prob",
               "   0.000000  INF  -INF\r\n   1.00000  0.2  50.\r\n");
  folder.write("nan.prob", "   0.000000  -NaN  -NaN\n   1.00000  -NaN  -NaN\n");
  RunResult r =
      pdplot(folder, {"cr.prob", "crlf.prob", "nan.prob", "-o", "p.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string svg = folder.read("p.svg");
  EXPECT_NE(svg.find(">cr</text>"), std::string::npos);
  EXPECT_NE(svg.find(">crlf</text>"), std::string::npos);
  // No row of nan.prob can be drawn, yet the file keeps its label, marked as empty, so the reader
  // can see that it was given.
  EXPECT_NE(svg.find(">nan (empty)</text>"), std::string::npos);
}

// Standard output that cannot be written is a failure like any other.
TEST(Pdplot, HelpThatCannotBeWrittenIsAFailure) {
  TempFolder folder;
  // A shell is needed for the redirection. /dev/full opens normally and fails writes with "No
  // space left on device", so a program that ignored the result of its output would still exit
  // with 0.
  RunResult r = run_program({"/bin/sh", "-c", kTool + " --help > /dev/full"},
                            folder.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdplot: cannot write to standard output: No space left on "
            "device\n");
}

TEST(Pdplot, HelpGoesToStandardOutput) {
  TempFolder folder;
  RunResult r = pdplot(folder, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out.rfind("Usage: pdplot [options] FILE.prob [FILE.prob ...]\n", 0),
      0u);
  // A new option belongs in this list too; one missing from the help text is then reported by
  // name.
  for (const char* option :
       {"-o", "--title", "--no-cumulative", "--width", "--height", "--xlabel",
        "--ylabel", "--label", "--xrange", "--stack", "--samples", "--rug",
        "--histogram", "--peaks", "--min-height", "--min-prominence",
        "--min-gap", "--min-pairs", "--dpi"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace plot_test

namespace plot_test {
namespace {

// The rug shows the values as pdprofile reads them: a decimal comma is a
// separator, a sign inside a number starts its exponent, a pair may stand
// on two lines.
TEST(PdplotSamples, ValuesAreReadByPdprofilesRules) {
  TempFolder folder;
  folder.write("zircon.prob", fixture("rules.prob"));
  folder.write("zircon", fixture("rules"));
  // The tick positions below are worked out from this text, so a changed fixture stops the test
  // here. It reads as three pairs: 1 and 5, with the rest of that line unused; 125-1 as 125E-1 =
  // 12.5, and 3; then 7 and 0.5 from two lines.
  ASSERT_EQ(fixture("rules"), "1,5 0,2\n125-1 3\n7\n0.5\n");
  RunResult r = pdplot(folder, {"zircon.prob", "--rug", "-o", "p.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string svg = folder.read("p.svg");
  EXPECT_NE(svg.find(">zircon (n = 3)</text>"), std::string::npos);
  // Ticks at 1, 7 and 12.5 of the 0..20 axis: in that order, the second
  // six twentieths of the way after the first, the third 5.5.
  std::size_t at = svg.find("stroke-linecap=\"butt\" d=\"");
  ASSERT_NE(at, std::string::npos);
  std::vector<double> x;
  // The text searched for is 25 characters long, so at + 26 is past the opening quote and the
  // path's first character, and the quote found is the closing one. Each M starts a tick, and stod
  // reads its x and stops at the space.
  for (std::size_t m = svg.find('M', at); m < svg.find('"', at + 26);
       m = svg.find('M', m + 1)) {
    x.push_back(std::stod(svg.substr(m + 1)));
  }
  ASSERT_EQ(x.size(), 3u);
  // (12.5 - 7) / (7 - 1) = 5.5 / 6, about 0.917. A ratio of distances cancels the axis's offset
  // and scale, so the test does not depend on the plot's margins; 0.01 leaves room for rounded
  // coordinates.
  EXPECT_NEAR((x[2] - x[1]) / (x[1] - x[0]), 5.5 / 6, 0.01);

  // Given by --samples, in the profiles' order, from anywhere.
  folder.make_folder("raw");
  // The same three pairs in plain notation, so they still match zircon.prob. The label stays
  // zircon because it comes from the profile, not from the sample's file name.
  folder.write("raw/z1.txt", "1 5\n12.5 3\n7 0.5\n");
  RunResult given = pdplot(folder, {"zircon.prob", "--samples", "raw/z1.txt",
                                    "--histogram", "1", "-o", "q.svg"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(folder.read("q.svg").find(">zircon (n = 3)</text>"),
            std::string::npos);
}

// A KDE of pdstats kde is plotted as a profile: its sample beside it is
// checked against the KDE's record, and a profile and a KDE of one sample
// are told apart by their endings.
TEST(PdplotKde, KdeFilesArePlottedAsProfiles) {
  TempFolder folder;
  folder.write("zircon", "10 2\n12.5 1.5\n");
  folder.write("zircon.prob", fixture("zircon_a.prob"));
  // The KDE and its record are made with the samples library from the file just written, so the
  // three agree. grains has to match the two pairs in zircon.
  samples::KdeSettings settings;
  settings.method = samples::KdeMethod::Fixed;
  settings.bandwidth = 1.5f;
  settings.grid = {samples::KdeGrid::Kind::Points, 0, 20, 0, 512};
  settings.grains = 2;
  settings.sample = "zircon";
  samples::KdeRows rows = samples::kde_rows(
      samples::read_sample_file(folder.file("zircon")), settings);
  folder.write("zircon.kde", samples::kde_text(rows));
  folder.write("zircon.kde.settings", samples::kde_record_text(settings, rows));
  // The .kde ending is dropped for the default output just as .prob is, hence zircon.svg below.
  RunResult r = pdplot(folder, {"zircon.kde", "--rug"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(folder.read("zircon.svg").find(">zircon (n = 2)</text>"),
            std::string::npos);
  // Without their endings both files would be labelled zircon.
  r = pdplot(folder, {"zircon.prob", "zircon.kde", "-o", "both.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string both = folder.read("both.svg");
  EXPECT_NE(both.find(">zircon.prob</text>"), std::string::npos);
  EXPECT_NE(both.find(">zircon.kde</text>"), std::string::npos);
  // Another sample beside it cannot have made it.
  folder.write("zircon", "10 2\n13 1.5\n");
  // The sample now has 13 in place of 12.5 but still two pairs, so the refusal has to come from
  // comparing values, not from counting.
  r = pdplot(folder, {"zircon.kde", "--rug"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pdplot: zircon is not the sample of zircon.kde: ", 0),
            0u)
      << r.err;
  // Nor is a picture written over a KDE or its record.
  r = pdplot(folder, {"zircon.kde", "-o", "zircon.kde.settings"});
  // The altered sample is still there, but this run asks for no rug; the message shows that the
  // output's name is what is refused.
  EXPECT_EQ(r.err,
            "pdplot: will not write a picture to zircon.kde.settings: names "
            "ending in .kde and .kde.settings are kept for kernel density "
            "estimates and their records\n");
}

}  // namespace
}  // namespace plot_test
