// pdstats end to end: check against what pdprofile itself reads, and the
// failures of the profile commands, each a one-line message and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "kruskal_stress.h"
#include "scratch_folder.h"

namespace stats_test {
namespace {

using test_support::ChildSetup;
using test_support::RunResult;
using TempFolder = test_support::ScratchFolder;
using Env = std::vector<std::pair<std::string, std::string>>;

// Runs pdstats in `folder` with the environment settings given.
RunResult pdstats(const TempFolder& folder, std::vector<std::string> args,
                  const Env& env = {}) {
  // The program runs inside the folder, so the tests can give bare file names and the messages
  // quote them just as they were given.
  ChildSetup setup;
  setup.argv = {PDSTATS_EXE};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.folder = folder.path();
  setup.env = env;
  return test_support::run_program(setup);
}

// Profiles the named samples over xmin..xmax with pdprofile; returns its
// console output.
std::string profile(const TempFolder& folder,
                    const std::vector<std::string>& names,
                    const std::string& range = "0\n20\n", const Env& env = {}) {
  // Under -maceol the console's lines end in CR too; the later line-end
  // option wins.
  bool mac = false;
  // Looks at the words of each setting in turn, whichever variable holds them, and keeps the
  // verdict of the last line-end option: "-maceol -unixeol" ends with mac false.
  for (const auto& [name, value] : env) {
    std::istringstream words(value);
    for (std::string word; words >> word;) {
      if (word == "-maceol") mac = true;
      if (word == "-unixeol" || word == "-doseol") mac = false;
    }
  }
  // Each sample takes three answers, its name and the two lines of range, and "stop" ends the run.
  // For run1 and run2 the input is run1, 0, 20, run2, 0, 20, stop, each on a line of its own.
  std::string dialogue;
  for (const auto& n : names) dialogue += n + "\n" + range;
  dialogue += "stop\n";
  // Done after the dialogue is complete, so that the line ends inside range are changed along with
  // the others.
  if (mac) std::replace(dialogue.begin(), dialogue.end(), '\n', '\r');
  ChildSetup setup;
  setup.argv = {PDPROFILE_EXE};
  setup.folder = folder.path();
  setup.input = dialogue;
  setup.env = env;
  // Only the console text is handed back. Callers judge the run by the pairs echoed there or by
  // the .prob file it leaves beside the sample.
  return test_support::run_program(setup).out;
}

// Takes one " input: " on the console for one pair read. The search goes on one character past
// each hit, so no hit is counted twice.
int echoed_pairs(const std::string& console) {
  int count = 0;
  for (std::size_t at = console.find(" input: "); at != std::string::npos;
       at = console.find(" input: ", at + 1))
    ++count;
  return count;
}

// Splits at each comma and knows no quotes, so it suits only rows whose fields hold none. A row
// with n commas gives n + 1 cells, empty ones included: "a,,b" gives three, and an empty row gives
// one empty cell.
std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos;
       start = comma + 1)
    out.push_back(row.substr(start, comma - start));
  // The text after the last comma, which the loop does not reach; it is empty when the row ends in
  // a comma.
  out.push_back(row.substr(start));
  return out;
}

// One sample text, always checked under the file name s. The pairs are compared with both the
// count pdstats prints and the pairs pdprofile echoes, and an empty list of findings also means
// exit status 0.
struct CheckCase {
  const char* why;
  std::string text;
  Env env;
  int pairs;
  // Each the start of a line after "s:", or with a closing '$' all of it.
  std::vector<std::string> findings;
};

const CheckCase kCheckCases[] = {
    {"clean", "10.0 2.0\n12.5 1.5\n", {}, 2, {}},
    {"header row",
     "Age,Err\n10 2\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"Age\"): a header row"}},
    {"comment",
     "10 2\n# from the lab\n11 1\n",
     {},
     1,
     {"2: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"#\"): a comment line"}},
    {"byte-order mark",
     "\xEF\xBB\xBF"
     "10 2\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"<BOM>10\"): a byte-order mark"}},
    {"plus-minus",
     "10 \xC2\xB1 2\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 4 (\"\xC2\xB1\"): a \xC2\xB1 sign"}},
    {"missing value",
     "10 2\n#N/A 3\n",
     {},
     1,
     {"2: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"#N/A\"): a missing value"}},
    {"grain numbers",
     "1 10 2\n2 11 2\n3 12 1\n",
     {},
     3,
     {"1: 3 numbers on the line \"1 10 2\": pdprofile reads only value 1 and "
      "error 10 and ignores the rest (is the first column a grain number?) (so "
      "do 2 more lines, the last at line 3)"}},
    {"two pairs on a line",
     "10 2 11 1\n",
     {},
     1,
     {"1: 4 numbers on the line \"10 2 11 1\": pdprofile reads only value 10 "
      "and error 2 and ignores the rest$"}},
    {"decimal commas",
     "1,5 0,2\n",
     {},
     1,
     {"1: a decimal comma in \"1,5 0,2\": pdprofile reads value 1 and error "
      "5"}},
    {"CSV commas are no decimal commas", "10.0,2.0\n11,1\n", {}, 2, {}},
    {"split pair",
     "10\n2\n11 1\n",
     {},
     2,
     {"2: the value 10 (line 1) and its error 2 stand on two lines"}},
    {"blank lines are no split", "\n\n10 2\n\n11 1\n", {}, 2, {}},
    {"lone value at the end",
     "10 2\n11\n",
     {},
     1,
     {"2: a lone value \"11\" with no error after it: pdprofile never uses "
      "it"}},
    {"bad errors",
     "10 0\n11 -1\n12 NaN\n13 1e-30\n",
     {},
     4,
     {"1: error 0: every density of the profile becomes NaN (so do 1 more "
      "line, the last at line 4)",
      "2: negative error -1: pdprofile keeps its sign",
      "3: the error is NaN: every density of the profile becomes NaN"}},
    {"empty file",
     "",
     {},
     0,
     {" no pairs: every density of the profile is NaN"}},
    {"not a number",
     "1.5.0 2\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"1.5.0\"): text that is not a number"}},
    {"-relaxed_input reads it",
     "1.5.0 2\n",
     {{"KORVEN_RT_FLAGS", "-relaxed_input"}},
     1,
     {}},
    {"N starts a NaN", "Nope 2\n", {}, 1, {"1: the value is NaN"}},
    {"-strict_nan_input refuses it",
     "Nope 2\n",
     {{"KORVEN_RT_FLAGS", "-strict_nan_input"}},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"Nope\"): a header row"}},
    {"-maceol still ends lines at LF",
     "10 2\n11 1\n",
     {{"KORVEN_RT_FLAGS", "-maceol"}},
     2,
     {}},
    {"-unixeol after -maceol",
     "10 2\n11 1\n",
     {{"KORVEN_RT_FLAGS", "-maceol -unixeol"}},
     2,
     {}},
    {"a blank value cell of a cut column",
     "300,5\n,8.0\n541.7,8.0\n",
     {},
     3,
     {"2: a blank cell in \",8.0\": pdprofile reads no number there and keeps "
      "what its table held (0 unless an earlier sample of the run left a "
      "number), so it reads value 0 and error 8; pdstats import leaves such "
      "rows out$",
      " a table pdstats import reads (one sample, 1 sample, 2 pairs): run "
      "pdstats import s$"}},
    {"a grain label before each pair",
     "Z001,1872.8,41.1\nZ002,1900,30\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"Z001\"): a grain label before the pair, not a header",
      " a table pdstats import reads (one sample, 1 sample, 2 pairs): run "
      "pdstats import s$"}},
    {"a header of 2-sigma errors",
     "Age (Ma),2s (Ma)\n300,10\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"Age\"): a header row: remove it; its errors are 2 sigma "
      "by the header (\"2s\")",
      " a table pdstats import reads (one sample, 1 sample, 1 pair; its "
      "errors are 2 sigma and import halves them): run pdstats import s$"}},
    {"semicolons and quotes",
     "\"age\";\"err\"\n\"1,5\";\"0,2\"\n",
     {},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 1 (\"\"age\";\"err\"\"): cells parted by semicolons",
      " a table pdstats import reads (one sample, 1 sample, 1 pair): run "
      "pdstats import s$"}},
    {"TABSIZE moves the column",
     "\tAge 1\n",
     {{"TABSIZE", "4"}},
     0,
     {"1: pdprofile stops here with \"Illegal character in numeric input\" at "
      "column 5 (\"Age\")"}},
};

// The lines after the summary, each without the file name.
std::vector<std::string> finding_lines(const std::string& out) {
  std::vector<std::string> lines;
  // Starts at the end of the summary line, which is thereby skipped. Each turn takes the text
  // between two line ends, and the second condition stops at the final one instead of adding an
  // empty line.
  std::size_t start = out.find('\n');
  while (start != std::string::npos && start + 1 < out.size()) {
    std::size_t end = out.find('\n', start + 1);
    std::string line = out.substr(start + 1, end - start - 1);
    // Cuts up to the first colon, which ends the file name as long as the name holds none: "s:2: a
    // lone value" becomes "2: a lone value".
    lines.push_back(line.substr(line.find(':') + 1));
    start = end;
  }
  return lines;
}

// The expected pairs tie the two programs together: pdstats must predict what pdprofile reads, and
// pdprofile itself is run on the same file to confirm it. A case whose number is wrong for
// pdprofile therefore fails even if pdstats agrees with it.
TEST(Check, FindingsAndThePairsPdprofileReads) {
  for (const CheckCase& c : kCheckCases) {
    // A new folder for each case, since each writes its sample under the same name and pdprofile
    // leaves its output there.
    TempFolder folder;
    folder.write("s", c.text);
    // Without this option check adds a line on how many grains are enough, as the next test shows,
    // and every case would have one more line than its findings.
    RunResult r = pdstats(folder, {"check", "--no-sample-size", "s"}, c.env);
    EXPECT_EQ(r.err, "") << c.why;
    EXPECT_EQ(r.status, c.findings.empty() ? 0 : 1) << c.why;
    std::string count =
        std::to_string(c.pairs) + (c.pairs == 1 ? " pair" : " pairs");
    EXPECT_EQ(r.out.rfind("s: " + count, 0), 0u) << c.why << "\n" << r.out;
    // The same environment goes to both programs, because the runtime's flags change what
    // pdprofile accepts: "1.5.0 2" gives no pair by default and one under -relaxed_input.
    EXPECT_EQ(echoed_pairs(profile(folder, {"s"}, "0\n20\n", c.env)), c.pairs)
        << c.why;
    std::vector<std::string> lines = finding_lines(r.out);
    // Fatal, because lines and findings are walked with one index below.
    ASSERT_EQ(lines.size(), c.findings.size()) << c.why << "\n" << r.out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& want = c.findings[k];
      // The closing '$' is a mark of the table and not part of the text, so it is cut off before
      // the comparison. Without it the finding need only begin the line, which leaves its tail
      // untested.
      bool whole = !want.empty() && want.back() == '$';
      EXPECT_TRUE(whole ? lines[k] == want.substr(0, want.size() - 1)
                        : lines[k].rfind(want, 0) == 0)
          << c.why << "\n"
          << lines[k] << "\nwanted " << c.findings[k];
    }
  }
}

// Three files in one call, reported in the order given. The file that cannot be read gets a line
// on standard output like the others, and it does not keep the first two from being reported.
TEST(Check, SummaryNamesAndLongNames) {
  TempFolder folder;
  folder.write("run1", "10.0 2.0\n12.5 1.5\n");
  // Four characters more than the 30 the dialogue keeps, so the message must show a name cut to
  // 30.
  std::string long_name(34, 'a');
  folder.write(long_name, "1 1\n");
  RunResult r = pdstats(folder, {"check", "run1", long_name, "missing"});
  EXPECT_EQ(r.status, 1);
  // The numbers follow from the grain counts. Two grains miss a population of 5% with probability
  // 0.95 * 0.95 = 0.9025, one grain with 0.95. The largest population missed at 95% confidence
  // solves (1 - p)^n = 0.05: for two grains p = 1 - sqrt(0.05) = 0.7764, for one 0.95.
  EXPECT_EQ(
      r.out,
      "run1: 2 pairs; values 10 to 12.5; errors 1.5 to 2\n"
      "run1: 2 grains miss a given population of 5% with probability "
      "0.902500, and some population of 5% or more with probability up to 1; "
      "at 95% confidence they miss no population larger than 77.64%; 117 "
      "grains are needed to be 95% sure of finding every population of 5% or "
      "more\n" +
          long_name + ": 1 pair; values 1 to 1; errors 1 to 1\n" + long_name +
          ": the name is 34 characters long: the dialogue keeps the first "
          "30 (\"" +
          std::string(30, 'a') + "\") and opens that file instead\n" +
          long_name +
          ": 1 grain misses a given population of 5% with probability "
          "0.950000, and some population of 5% or more with probability up to "
          "1; at 95% confidence it misses no population larger than 95%; 117 "
          "grains are needed to be 95% sure of finding every population of 5% "
          "or more\n"
          "missing: cannot be read: No such file or directory\n");
}

// A line that check cannot hold (pdprofile reads lines of any length)
// stops the check there, as a finding; a file that never ends a line is
// read no further than the bound.
TEST(Check, ALineOverOneMegabyteStopsTheCheck) {
  // The common end of the messages; each case puts the file name and the line number before it.
  const std::string stop =
      ": line longer than 1 MB: pdstats check reads no further (pdprofile "
      "reads lines of any length)\n";
  const struct {
    const char* why;
    std::string file;
    Env env;
    std::string out;
  } cases[] = {
      {"a file that never ends a line",
       "/dev/zero",
       {},
       "/dev/zero: 0 pairs before reading stops\n/dev/zero:1" + stop},
      {"one line longer than 1 MB",
       "long",
       {},
       "long: 1 pair before reading stops; values 10 to 10; errors 2 to "
       "2\nlong:2" +
           stop},
      {"tab stops a million apart",
       "tabbed",
       {{"TABSIZE", "1000000"}},
       "tabbed: 1 pair before reading stops; values 10 to 10; errors 2 to "
       "2\ntabbed:2" +
           stop},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    // One space more than 1 << 20 = 1048576 bytes, so the line is just over the bound.
    folder.write("long",
                 "10 2\n" + std::string((1 << 20) + 1, ' ') + "\n11 1\n");
    // The second line has only six bytes, but its two tabs reach column 2000000 when TABSIZE is
    // 1000000. It is the line with its tabs expanded that has to stay within the bound; a single
    // tab would still fit.
    folder.write("tabbed", "10 2\n\t\t11 1\n");
    RunResult r = pdstats(folder, {"check", "--no-sample-size", c.file}, c.env);
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.err, "") << c.why;
    EXPECT_EQ(r.out, c.out) << c.why;
  }
}

// Three samples profiled over 0..20 and one over 0..30.
class Profiles : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, on a folder of its own, so a test may change or remove
  // these files without touching another. The samples have to be written before profile is called,
  // which leaves run1.prob and the rest beside them.
  void SetUp() override {
    folder.write("run1", "10.0 2.0\n12.5 1.5\n");
    folder.write("run2", "6.0 1.0\n9.5 0.8\n");
    // The same text as run1 under another name, for the comparisons that must find two profiles
    // identical.
    folder.write("same", "10.0 2.0\n12.5 1.5\n");
    // The error 0 makes each density of zero.prob NaN, which compare must refuse.
    folder.write("zero", "10.0 0\n");
    folder.write("wide", "10.0 2.0\n");
    profile(folder, {"run1", "run2", "same", "zero"});
    // A separate run, because the range differs: wide.prob is the profile that lies on another
    // grid than run1.prob.
    profile(folder, {"wide"}, "0\n30\n");
    // Written by hand and not by pdprofile: a row that is no number, a profile with constant
    // densities, which has no r2, and a small regular one to set beside it. None of them has a
    // sample file.
    folder.write("bad.prob", "0 1 2\n0.5 x 3\n");
    folder.write("flat.prob", "0 1 0\n1 1 0\n2 1 0\n");
    folder.write("bump.prob", "0 0 0\n1 1 0\n2 0 0\n");
    // Samples that are only read as such and never profiled, for the failures of kde.
    folder.write("nan", "10 1\nNaN 1\n");
    folder.write("empty", "");
  }
  TempFolder folder;
};

TEST_F(Profiles, CompareIdenticalAndDifferent) {
  RunResult r =
      pdstats(folder, {"compare", "run1.prob", "same.prob", "run2.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows;
  // Collects the text up to each line end; anything after the last one would be dropped, so the
  // count below also shows that the table ends in a line end.
  for (std::size_t a = 0, b; (b = r.out.find('\n', a)) != std::string::npos;
       a = b + 1)
    rows.push_back(r.out.substr(a, b - a));
  // The header and one row for each pair of the three files. The pairs follow the order of the
  // arguments: run1 with same, run1 with run2, same with run2.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "a,b,similarity,likeness,r2,mass_a,mass_b,n_a,n_b,ks_d,ks_p,"
            "ks_p_method,kuiper_v,kuiper_p,kuiper_p_method,w1,w2");
  // The same sample twice: everything says identical; the similarity is
  // the mass inside the window.
  std::vector<std::string> same = cells(rows[1]);
  ASSERT_EQ(same.size(), 17u);
  // The one cell compared as a number, with room for the last digits; the cells from likeness on
  // are compared as text. The similarity falls short of 1 by the part of the curves that lies
  // outside 0..20.
  EXPECT_NEAR(std::strtod(same[2].c_str(), nullptr), 0.9999996037958544, 1e-14);
  EXPECT_EQ(std::vector<std::string>(same.begin() + 3, same.end()),
            (std::vector<std::string>{"1", "1", "0.9999996037958544",
                                      "0.9999996037958544", "2", "2", "0", "1",
                                      "exact", "0", "1", "exact", "0", "0"}));
  // Only the first digits of the similarity are fixed here. The names are those of the profiles
  // without .prob.
  EXPECT_EQ(rows[2].rfind("run1,run2,0.62", 0), 0u) << rows[2];
}

TEST_F(Profiles, MatrixAndSamplesOptions) {
  // The samples under other names, and same.prob's own sample left out.
  folder.write("first", folder.read("run1"));
  folder.write("second", folder.read("run2"));
  RunResult r = pdstats(folder, {"compare", "--matrix", "ks", "--samples",
                                 "first,second", "run1.prob", "run2.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The KS distance is 1 because the samples do not overlap: run2 has 6 and 9.5, both below run1's
  // 10 and 12.5. The diagonal is 0, and the labels come from the profiles and not from the names
  // first and second.
  EXPECT_EQ(r.out, ",run1,run2\nrun1,0,1\nrun2,1,0\n");
  r = pdstats(folder, {"compare", "--no-samples", "run1.prob", "same.prob"});
  // The header ends after the masses. The files run1 and same do lie beside their profiles, so it
  // is --no-samples that takes the sample columns away.
  EXPECT_EQ(r.out.rfind("a,b,similarity,likeness,r2,mass_a,mass_b\n", 0), 0u);
}

// One command line that must fail. The message is the whole of standard error, with its line end,
// so an extra warning fails the case too.
struct Failure {
  const char* why;
  std::vector<std::string> args;
  std::string message;
};

// Each case ends in one line on standard error, exit status 1 and nothing
// on standard output.
template <std::size_t N>
void expect_failures(const TempFolder& folder, const Failure (&cases)[N]) {
  // The array is passed by reference, so its length is part of its type and no case can be missed
  // by a wrong count.
  for (const Failure& f : cases) {
    RunResult r = pdstats(folder, f.args);
    EXPECT_EQ(r.status, 1) << f.why;
    EXPECT_EQ(r.err, f.message) << f.why;
    EXPECT_EQ(r.out, "") << f.why;
  }
}

// The cases lean on the files Profiles sets up. For the two grids, the second x over 0..20 is
// 20/2048 = 9.765625E-03 and over 0..30 it is 30/2048 = 1.464844E-02, which are the two texts
// quoted. Several cases write "./" before a name to show that the files are compared and not their
// spelling: ./m.svg is still m.svg, and ./run1 still run1.
const Failure kFailures[] = {
    {"different grids",
     {"compare", "run1.prob", "wide.prob"},
     "pdstats: run1.prob and wide.prob lie on different grids: row 2 has x "
     "\"9.765625E-03\" and \"1.464844E-02\"; profile both samples over the "
     "same "
     "range (the same xmin and xmax)\n"},
    {"NaN densities",
     {"compare", "run1.prob", "zero.prob"},
     "pdstats: zero.prob:1: the density is NaN or infinite (its sample has an "
     "error of 0, NaN or infinite values, or no pairs); check the sample with "
     "pdstats check\n"},
    {"one file only",
     {"compare", "run1.prob"},
     "pdstats: compare needs at least two profile files, not one\n"},
    {"one file to map",
     {"map", "run1.prob", "-o", "m.svg"},
     "pdstats: map needs at least two profile files, not one\n"},
    {"a missing file",
     {"peaks", "nothere.prob"},
     "pdstats: cannot read nothere.prob: No such file or directory\n"},
    {"a malformed row",
     {"compare", "run1.prob", "bad.prob"},
     "pdstats: bad.prob:2: expected three numbers, found \"0.5 x 3\"\n"},
    {"a sample that stops",
     {"compare", "--samples", "run1,bad.prob", "run1.prob", "run2.prob"},
     "pdstats: sample bad.prob:2: Illegal character in numeric input (pdstats "
     "check bad.prob says more)\n"},
    {"no r2 for a flat profile",
     {"map", "--metric", "r2", "flat.prob", "bump.prob", "-o", "m.svg"},
     "pdstats: the r2 of some pair is NaN (a profile with constant densities "
     "has no r2, one with negative densities no similarity): choose another "
     "--metric\n"},
    {"samples out of order",
     {"compare", "--samples", "run2,run1", "run1.prob", "run2.prob"},
     "pdstats: run2 is not the sample of run1.prob: its 2 pairs do not make it "
     "(run1.prob:1 reads \"0.000000 3.716799E-07 3.629686E-07\", theirs "
     "\"0.000000 3.037941E-09 2.966739E-09\"); give --samples in the "
     "profiles' order\n"},
    {"KS without a sample",
     {"compare", "--matrix", "ks", "--no-samples", "run1.prob", "run2.prob"},
     "pdstats: ks needs the sample of every profile, and run1.prob has none "
     "(no "
     "file beside it; give --samples)\n"},
    {"samples miscounted",
     {"compare", "--samples", "run1", "run1.prob", "run2.prob"},
     "pdstats: --samples names 1 sample files for 2 profiles\n"},
    {"map without a picture",
     {"map", "run1.prob", "run2.prob"},
     "pdstats: map needs -o FILE.svg for the picture\n"},
    {"unknown verb",
     {"plot", "run1.prob"},
     "pdstats: unknown command \"plot\": use check, compare, peaks, map, "
     "import, mda, kde, pool, unmix or endmembers (see pdstats --help)\n"},
    {"option of another verb",
     {"peaks", "--matrix", "ks", "run1.prob"},
     "pdstats: unknown option --matrix for peaks (see pdstats --help)\n"},
    {"a value where none is taken",
     {"compare", "--no-samples=yes", "run1.prob", "run2.prob"},
     "pdstats: --no-samples takes no value\n"},
    {"no value at the end",
     {"map", "run1.prob", "run2.prob", "--metric"},
     "pdstats: --metric needs a value\n"},
    {"bad height",
     {"peaks", "--min-height", "2", "run1.prob"},
     "pdstats: --min-height needs a fraction from 0 to 1, not \"2\"\n"},
    {"bad prominence",
     {"peaks", "--min-prominence=", "run1.prob"},
     "pdstats: --min-prominence needs a fraction from 0 to 1, not \"\"\n"},
    {"bad gap",
     {"peaks", "--min-gap", "1%", "run1.prob"},
     "pdstats: --min-gap needs a distance of 0 or more, not \"1%\"\n"},
    {"a table over a profile's sample",
     {"compare", "-o", "run1", "run1.prob", "run2.prob"},
     "pdstats: will not write the table over run1, the sample of run1.prob: "
     "give another -o\n"},
    {"a table over its input",
     {"peaks", "-o", "./run2.prob", "run2.prob"},
     "pdstats: will not write a table to ./run2.prob: names ending in .prob "
     "are kept for profiles\n"},
    {"a map over a sample given",
     {"map", "--samples", "run1", "run2", "-o", "run2", "run1.prob",
      "run2.prob"},
     "pdstats: will not write the map over run2, the sample of run2.prob: "
     "give another -o\n"},
    {"a check report over the sample checked",
     {"check", "-o", "run1", "run1"},
     "pdstats: will not write the table over run1, one of its inputs: give "
     "another -o\n"},
    {"coordinates where the map goes",
     {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--csv", "./m.svg"},
     "pdstats: will not write the coordinates to ./m.svg: the map goes "
     "there: give another --csv\n"},
    {"kde without a range",
     {"kde", "run1"},
     "pdstats: kde needs --range LOW:HIGH (or --grid-of FILE)\n"},
    {"an empty range",
     {"kde", "run1", "--range", "5:5"},
     "pdstats: --range needs LOW:HIGH, two numbers with LOW below HIGH, not "
     "\"5:5\"\n"},
    {"points and a step",
     {"kde", "run1", "--range", "0:20", "--points", "100", "--step", "1"},
     "pdstats: --points and --step cannot both be given\n"},
    {"two bandwidth rules",
     {"kde", "run1", "--range", "0:20", "--adaptive", "--bandwidth", "2"},
     "pdstats: --bandwidth cannot go with another of --botev, --bandwidth and "
     "--adaptive\n"},
    {"the same bandwidth of a fixed one",
     {"kde", "run1", "--range", "0:20", "--bandwidth", "2", "--same-bandwidth"},
     "pdstats: --same-bandwidth goes with --botev or --adaptive; --bandwidth "
     "is one bandwidth for all samples already\n"},
    {"a log scale from 0",
     {"kde", "run1", "--range", "0:20", "--log"},
     "pdstats: --log needs LOW above 0: the estimate is made on ln x\n"},
    {"Botev's bandwidth of one grain",
     {"kde", "run1", "wide", "--range", "0:20"},
     "pdstats: wide: Botev's bandwidth needs two different values, and it has "
     "one grain; give --bandwidth H (or --same-bandwidth, to take the other "
     "samples')\n"},
    {"a value that is not a number",
     {"kde", "nan", "--range", "0:20"},
     "pdstats: nan: grain 2 has the value nan: a KDE needs finite values "
     "(pdstats check nan says more)\n"},
    {"a sample of no grains",
     {"kde", "empty", "--range", "0:20"},
     "pdstats: empty has no grains\n"},
    {"two KDEs to one file",
     {"kde", "run1", "./run1", "--range", "0:20"},
     "pdstats: will not write the KDE of ./run1 to ./run1.kde: the KDE of "
     "run1 goes there: give another -d\n"},
    {"a table named as a KDE",
     {"kde", "run1", "--range", "0:20", "-o", "t.kde"},
     "pdstats: will not write a table to t.kde: names ending in .kde and "
     ".kde.settings are kept for kernel density estimates and their "
     "records\n"},
    {"profiles and KDEs compared",
     {"compare", "run1.prob", "run2.kde"},
     "pdstats: will not compare the profile run1.prob with the kernel density "
     "estimate run2.kde: compare profiles with profiles and KDEs with KDEs\n"},
    {"the grid of no walk of pdprofile's",
     {"kde", "run1", "--grid-of", "bump.prob"},
     "pdstats: cannot take the grid of bump.prob: its first x 0 is not as "
     "pdprofile writes a number; give --range LOW:HIGH with --points or "
     "--step\n"},
    {"the grid of a profile over other bounds",
     {"kde", "run1", "--grid-of", "run1.prob", "--range", "0:21"},
     "pdstats: cannot take the grid of run1.prob: pdprofile's walk over "
     "0.000000:21.0000 gives another x column\n"},
    {"a map in a format not written",
     {"map", "run1.prob", "run2.prob", "-o", "m.jpg"},
     "pdstats: cannot write m.jpg: pdstats writes .svg, .png or .pdf "
     "pictures, not .jpg\n"},
    {"a profile that never ends a line",
     {"compare", "run1.prob", "/dev/zero"},
     "pdstats: /dev/zero:1: line longer than 1 MB\n"},
    {"a sample that never ends a line",
     {"peaks", "--samples", "/dev/zero", "run1.prob"},
     "pdstats: sample /dev/zero:1: line longer than 1 MB (pdstats check "
     "/dev/zero says more)\n"},
    {"a Shepard plot where the map goes",
     {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--shepard", "m.svg"},
     "pdstats: will not write the Shepard plot to m.svg: the map goes there: "
     "give another --shepard\n"},
    {"coordinates where the Shepard plot goes",
     {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--csv", "s.svg",
      "--shepard", "s.svg"},
     "pdstats: will not write the coordinates to s.svg: the Shepard plot goes "
     "there: give another --csv\n"},
    {"a Shepard plot over a sample",
     {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--shepard", "run2"},
     "pdstats: will not write the Shepard plot over run2, the sample of "
     "run2.prob: give another --shepard\n"},
    {"a Shepard plot in a format not written",
     {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--shepard", "s.eps"},
     "pdstats: cannot write s.eps: pdstats writes .svg, .png or .pdf "
     "pictures, not .eps\n"},
};

TEST_F(Profiles, FailuresAreOneLineAndStatusOne) {
  expect_failures(folder, kFailures);
  // Many of the cases name m.svg as their map, and none may leave it behind, even where the
  // failure concerns another output.
  EXPECT_FALSE(folder.exists("m.svg"));
}

// Standard output that cannot be written is a failure like any other.
TEST_F(Profiles, TablesThatCannotBeWrittenAreAFailure) {
  // Each entry is a whole command line, split into words by the shell, so none of the names may
  // hold a space. They cover the help text, the tables and the coordinates that map prints when it
  // has no --csv.
  for (const char* args :
       {"--help", "check run1", "compare run1.prob run2.prob",
        "peaks run1.prob", "map run1.prob run2.prob same.prob -o m.svg"}) {
    ChildSetup setup;
    // The shell is there for the redirection: writing to /dev/full fails with "No space left on
    // device". Standard error is not redirected and still reaches the test, and the shell's exit
    // status is that of pdstats.
    setup.argv = {"/bin/sh", "-c",
                  std::string(PDSTATS_EXE) + " " + args + " > /dev/full"};
    setup.folder = folder.path();
    RunResult r = test_support::run_program(setup);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err,
              "pdstats: cannot write to standard output: No space left on "
              "device\n")
        << args;
  }
}

// Densities near the largest double put the samples far apart, at
// coordinates near 1e153: the map still draws plain numbers.
TEST_F(Profiles, AMapOfFarApartSamplesDrawsPlainNumbers) {
  // Each a single spike of 5e307, at rows 3, 5 and 8.
  for (int peak : {3, 5, 8}) {
    std::string rows;
    for (int i = 0; i < 11; ++i) {
      // Eleven rows of x, density and a third column. The densities are 0 except at x equal to
      // peak, so no two of the three profiles share any mass.
      rows += std::to_string(i) + (i == peak ? " 5e307 " : " 0 ") +
              std::to_string(i * 10) + "\n";
    }
    folder.write("spike" + std::to_string(peak) + ".prob", rows);
  }
  RunResult r =
      pdstats(folder, {"map", "spike3.prob", "spike5.prob", "spike8.prob",
                       "--no-samples", "-o", "far.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Shows that the coordinates did become huge; without it the two checks below could pass on a
  // map of ordinary size.
  EXPECT_NE(r.out.find("e+153"), std::string::npos) << r.out;
  std::string svg = folder.read("far.svg");
  // Brings NaN, Inf and their other spellings to one case for the searches below. The parameter is
  // unsigned char because tolower is undefined for the negative values a plain char may have.
  std::transform(svg.begin(), svg.end(), svg.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

// Both commands with their files, in turn. With -o the peaks go to the file and nothing to
// standard output, while map without --csv writes the picture to the file and the coordinates to
// standard output.
TEST_F(Profiles, PeaksAndMapWriteTheirFiles) {
  // Takes the pairs rule down to one pair, since run1 and run2 hold only two grains each.
  RunResult r = pdstats(folder, {"peaks", "--min-pairs", "1", "-o", "p.csv",
                                 "run1.prob", "run2.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string peaks = folder.read("p.csv");
  // Fixes run1's first peak at 11.9534, between its grains 10 and 12.5 and nearer to the second,
  // which has the smaller error.
  EXPECT_EQ(peaks.rfind("sample,x,density,share,pairs\nrun1,11.9534,", 0), 0u)
      << peaks;
  r = pdstats(folder,
              {"map", "run1.prob", "run2.prob", "same.prob", "-o", "m.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("sample,x,y,stress\nrun1,", 0), 0u) << r.out;
  EXPECT_NE(folder.read("m.svg").find("Classical scaling of"),
            std::string::npos);
}

// The x of each row of a peaks table, in x order.
std::vector<double> table_xs(const std::string& csv) {
  // The rows of the table need not be in x order, so they are sorted to be matched one by one with
  // label_xs. A cell that is no number makes std::stod throw, which fails the test.
  std::vector<double> xs;
  std::istringstream rows(csv);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) xs.push_back(std::stod(cells(row)[1]));
  std::sort(xs.begin(), xs.end());
  return xs;
}

// The peak labels of a pdplot picture (x over 0..20 has two decimals), in
// x order.
std::vector<double> label_xs(const std::string& svg) {
  std::vector<double> xs;
  // Asks for exactly two decimals in text anchored in the middle, so centred text of another form,
  // such as a whole number or a title, is passed over.
  std::regex label("text-anchor=\"middle\">([0-9]+\\.[0-9][0-9])</text>");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), label);
       m != std::sregex_iterator(); ++m)
    xs.push_back(std::stod((*m)[1]));
  std::sort(xs.begin(), xs.end());
  return xs;
}

// pdplot --peaks marks the peaks pdstats peaks lists, by default and under
// the same options: a sample of two populations and two single grains,
// whose spikes the pairs rule leaves out.
TEST_F(Profiles, PdplotMarksThePeaksPdstatsLists) {
  // Four grains around 8, three around 14 and single ones at 3.0 and 18.5, far enough apart to
  // give four peaks when nothing is left out.
  folder.write("mix",
               "8.0 1.0\n8.3 0.9\n7.8 1.1\n8.1 1.0\n14.0 0.8\n14.3 0.7\n"
               "13.8 0.9\n3.0 0.3\n18.5 0.3\n");
  // SetUp has profiled only its own samples; this makes the mix.prob that both programs read.
  profile(folder, {"mix"});
  std::size_t default_count = 0, all_count = 0;
  // No options first, to compare the defaults of the two programs, then the pairs rule turned off,
  // then a wider gap between peaks together with a lower pairs rule.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{},
        {"--min-pairs", "0"},
        {"--min-pairs", "1", "--min-gap", "7"}}) {
    std::vector<std::string> stats_args{"peaks", "mix.prob"};
    std::vector<std::string> plot_args{"--peaks", "mix.prob", "-o", "mix.svg"};
    // The same words go to the end of both command lines, so a difference in the peaks comes from
    // the programs and not from the call.
    stats_args.insert(stats_args.end(), options.begin(), options.end());
    plot_args.insert(plot_args.end(), options.begin(), options.end());
    RunResult table = pdstats(folder, stats_args);
    ASSERT_EQ(table.status, 0) << table.err;
    ChildSetup plot;
    plot.argv = {PDPLOT_EXE};
    plot.argv.insert(plot.argv.end(), plot_args.begin(), plot_args.end());
    plot.folder = folder.path();
    RunResult drawn = test_support::run_program(plot);
    ASSERT_EQ(drawn.status, 0) << drawn.err;

    std::vector<double> listed = table_xs(table.out);
    std::vector<double> marked = label_xs(folder.read("mix.svg"));
    // Fatal, as the loop below uses one index for both lists. A peak marked in the picture but not
    // listed, or the other way round, is caught here.
    ASSERT_EQ(listed.size(), marked.size()) << table.out;
    // The marks stand at the grid's rows (labelled to 0.01), the table's x
    // at the sample's exact maxima, within a step (20/5120) of them.
    for (std::size_t k = 0; k < listed.size(); ++k)
      EXPECT_NEAR(listed[k], marked[k], 0.005 + 0.004) << table.out;
    // Keeps the counts of two of the passes for the checks after the loop, which would otherwise
    // not notice if both programs listed the same wrong number.
    if (options.empty()) default_count = listed.size();
    if (options.size() == 2 && options[1] == "0") all_count = listed.size();
  }
  // By default the peaks near 8 and 14 remain, as several grains make them; with --min-pairs 0 the
  // spikes of the single grains at 3.0 and 18.5 join them.
  EXPECT_EQ(default_count, 2u);
  EXPECT_EQ(all_count, 4u);
}

TEST_F(Profiles, SamplesAreTheWordsUpToTheProfilesOrOneCommaList) {
  // Copies under other names, so the words first and second can only have come from --samples.
  folder.write("first", folder.read("run1"));
  folder.write("second", folder.read("run2"));
  // Three ways to name the same two samples: as words that end at the first .prob file, as words
  // at the end of the line, and as one word with a comma. If a sample were taken for a profile, or
  // a profile for a sample, the run would fail or give other labels.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compare", "--matrix", "ks", "--samples",
                                 "first", "second", "run1.prob", "run2.prob"},
        {"compare", "--matrix", "ks", "run1.prob", "run2.prob", "--samples",
         "first", "second"},
        {"compare", "--matrix", "ks", "--samples", "first,second", "run1.prob",
         "run2.prob"}}) {
    RunResult r = pdstats(folder, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ",run1,run2\nrun1,0,1\nrun2,1,0\n");
  }
}

TEST_F(Profiles, ProfilesOfOneNameAreToldApartByTheirFolders) {
  ::mkdir(folder.file("d1").c_str(), 0755);
  ::mkdir(folder.file("d2").c_str(), 0755);
  // Two different samples with the same last name, so their profiles are both called s.prob.
  folder.write("d1/s", folder.read("run1"));
  folder.write("d2/s", folder.read("run2"));
  profile(folder, {"d1/s", "d2/s"});
  RunResult r = pdstats(folder, {"compare", "--matrix", "ks", "d1/s.prob",
                                 "d2/s.prob", "run1.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first line holds the labels. The two that would both be "s" keep their folder, while run1
  // has no namesake and stays short.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), ",d1/s,d2/s,run1");
}

TEST_F(Profiles, MapPicturesAreWrittenInTheirFormat) {
  // The constant is set when the tests are built. Without the libraries only SVG can be written,
  // so there is nothing to test here.
  if (!PDPLOT_PICTURES) GTEST_SKIP() << "built without librsvg and cairo";
  RunResult r =
      pdstats(folder, {"map", "run1.prob", "run2.prob", "-o", "m.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A PNG file starts with the byte 0x89 and then the letters PNG, so the letters are looked for
  // from the second byte.
  EXPECT_EQ(folder.read("m.png").substr(1, 3), "PNG");
  r = pdstats(folder, {"map", "run1.prob", "run2.prob", "-o", "m.pdf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The five characters with which a PDF file opens; the version follows them.
  EXPECT_EQ(folder.read("m.pdf").substr(0, 5), "%PDF-");
}

TEST_F(Profiles, MapAndCoordinatesAreWrittenBothOrNone) {
  // The coordinates cannot be written: the old map stays as it was.
  folder.write("m.svg", "old map");
  // There is no folder nowhere, so opening the second output fails. The map comes first on the
  // command line: a program that finished one file before it tried the next would already have
  // replaced it.
  RunResult r = pdstats(folder, {"map", "run1.prob", "run2.prob", "-o", "m.svg",
                                 "--csv", "nowhere/m.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: cannot write nowhere/m.csv: No such file or directory\n");
  // The point of the test: the picture that could have been written is held back with the one that
  // could not.
  EXPECT_EQ(folder.read("m.svg"), "old map");
  r = pdstats(folder, {"map", "run1.prob", "run2.prob", "-o", "m.svg", "--csv",
                       "m.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("m.csv").rfind("sample,x,y,stress\n", 0), 0u);
  EXPECT_NE(folder.read("m.svg"), "old map");
}

// The samples of the known answers, one with a grain of error 0.
class MdaCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("a", "100 10\n105 1\n300 5\n");
    folder.write("b", "50 1\n\n60 1\n60.5 1\n");
    folder.write("zero", "10 1\n11 0\n");
  }
  TempFolder folder;
};

// Each method has its row for each sample. Where it finds no age the row is kept with its cells
// empty, so rows can be found by position: a's are 1 to 10 and b's 11 to 20.
TEST_F(MdaCommand, OneRowASampleAndMethodEmptyWhereAMethodGivesNone) {
  RunResult r = pdstats(folder, {"mda", "a", "b"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows;
  for (std::size_t at = 0, end;
       (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(r.out.substr(at, end - at));
  // One header and ten methods for each of the two samples.
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[0], "sample,method,age,se,lo,hi,mswd,n,lines,grains");
  EXPECT_EQ(rows[1], "a,YSG,105,1,103.04,106.96,,1,2,");
  EXPECT_EQ(rows[3], "a,YC2s3,,,,,,,,");
  // The lines are the file's: b's blank line counts.
  EXPECT_EQ(rows[12].rfind("b,YC1s2,60.25,0.7071067811865475,", 0), 0u);
  EXPECT_EQ(rows[12].substr(rows[12].rfind(",3")), ",3-4,");
  std::vector<std::string> methods;
  // Rows 1 to 10 belong to a; they show the order in which the methods stand when --methods is not
  // given.
  for (std::size_t i = 1; i <= 10; ++i) methods.push_back(cells(rows[i])[1]);
  EXPECT_EQ(methods,
            (std::vector<std::string>{"YSG", "YC1s2", "YC2s3", "Y3Za", "Y3Zo",
                                      "YSP", "YPP", "tau", "YDZ", "MLA"}));
}

TEST_F(MdaCommand, MethodsInTheOrderGivenAndTheTableToAFile) {
  // The two methods are asked for against their usual order, in which YSG comes first, so a table
  // in that order would fail.
  RunResult r =
      pdstats(folder, {"mda", "--methods", "Y3Za,YSG", "-o", "t.csv", "a"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string table = folder.read("t.csv");
  // Seven characters from the start of the second line, just the length of "a,Y3Za,".
  EXPECT_EQ(table.substr(table.find('\n') + 1, 7), "a,Y3Za,");
  EXPECT_NE(table.find("\na,YSG,105,"), std::string::npos);
}

// Two runs are separate processes, so equal output shows that the draws depend on the seed and on
// nothing else that changes from run to run.
TEST_F(MdaCommand, YdzIsTheSameOnEveryRunOfOneSeed) {
  std::vector<std::string> args{"mda", "--methods", "YDZ", "--seed", "7", "a"};
  RunResult first = pdstats(folder, args);
  RunResult again = pdstats(folder, args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, again.out);
  // The fifth word, the value of --seed. Another seed must change the table, or the first check
  // would also pass if the seed were ignored.
  args[4] = "8";
  EXPECT_NE(pdstats(folder, args).out, first.out);
}

// Run on the files of MdaCommand. The seed has 64 bits, and its greatest value is 2^64 - 1; -1 is
// refused and not wrapped round to that number, as a plain unsigned conversion would do. Of two
// methods only the unknown one, YC1, is quoted.
const Failure kMdaFailures[] = {
    {"a grain of error 0",
     {"mda", "a", "zero"},
     "pdstats: sample zero:2: error 0: each grain needs a finite age and an "
     "error above 0 (the methods weight a grain by 1/error^2)\n"},
    {"an unknown method",
     {"mda", "--methods", "YSG,YC1", "a"},
     "pdstats: --methods needs a comma list of YSG, YC1s2, YC2s3, Y3Za, Y3Zo, "
     "YSP, YPP, tau, YDZ, MLA, not \"YC1\"\n"},
    {"a method twice",
     {"mda", "--methods", "YSG,YSG", "a"},
     "pdstats: --methods names YSG twice\n"},
    {"a seed that is no whole number",
     {"mda", "--seed", "-1", "a"},
     "pdstats: --seed needs a whole number from 0 to 18446744073709551615, "
     "not \"-1\"\n"},
    {"no sample",
     {"mda", "--methods", "YSG"},
     "pdstats: no sample file given (see pdstats --help)\n"},
    {"a plot over the sample",
     {"mda", "--plot", "./a", "a"},
     "pdstats: will not write the plot over a, one of its inputs: give "
     "another --plot\n"},
    {"the plot where the table goes",
     {"mda", "-o", "t.svg", "--plot", "t.svg", "a"},
     "pdstats: will not write the plot to t.svg: the table goes there: give "
     "another --plot\n"},
    {"a plot in a format not written",
     {"mda", "--plot", "p.jpg", "a"},
     "pdstats: cannot write p.jpg: pdstats writes .svg, .png or .pdf "
     "pictures, not .jpg\n"},
    {"a plot under a name that is no picture's",
     {"mda", "--plot", "p.txt", "a"},
     "pdstats: cannot write p.txt: pdstats writes .svg, .png or .pdf "
     "pictures, not .txt\n"},
    {"an option of another command",
     {"mda", "--metric", "ks", "a"},
     "pdstats: unknown option --metric for mda (see pdstats --help)\n"},
};

// Neither the table nor the picture of a refused call may appear, under the two names the cases
// would have written.
TEST_F(MdaCommand, FailuresAreOneLineAndStatusOne) {
  expect_failures(folder, kMdaFailures);
  EXPECT_FALSE(folder.exists("t.svg"));
  EXPECT_FALSE(folder.exists("p.jpg"));
}

TEST_F(MdaCommand, ThePlotIsWrittenWithTheTableOrNotAtAll) {
  folder.write("p.svg", "old plot");
  // The table is the output that fails here, and the plot, which could be written, has to wait for
  // it.
  RunResult r =
      pdstats(folder, {"mda", "a", "-o", "nowhere/t.csv", "--plot", "p.svg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: cannot write nowhere/t.csv: No such file or directory\n");
  EXPECT_EQ(folder.read("p.svg"), "old plot");
  r = pdstats(folder, {"mda", "a", "b", "-o", "t.csv", "--plot", "p.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("t.csv").rfind("sample,method,", 0), 0u);
  std::string svg = folder.read("p.svg");
  // A panel a sample, each method found labelled by its name.
  EXPECT_NE(svg.find(">a</text>"), std::string::npos);
  EXPECT_NE(svg.find(">b</text>"), std::string::npos);
  // The label of b's YC1s2 in whole numbers: 60.25 is drawn as 60, and 60.25 less and plus 1.96 *
  // 0.7071 gives 58.86 and 61.64, shown as 59 and 62.
  EXPECT_NE(svg.find("YC1\u03C3(2+)  60 (59\u201362)"), std::string::npos);
  // YC2s3 finds no age in these samples, and a method without an age gets no label.
  EXPECT_EQ(svg.find("YC2\u03C3(3+)"), std::string::npos);
}

TEST_F(MdaCommand, PlotsAreWrittenInTheirFormat) {
  if (!PDPLOT_PICTURES) GTEST_SKIP() << "built without librsvg and cairo";
  RunResult r = pdstats(folder, {"mda", "a", "--plot", "p.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With a plot and no -o the table still goes to standard output.
  EXPECT_EQ(r.out.rfind("sample,method,", 0), 0u);
  EXPECT_EQ(folder.read("p.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace stats_test

namespace stats_test {
namespace {

TEST(Import, WritesOneSampleFileASampleAndNeverOverAFileUnasked) {
  TempFolder folder;
  // Two samples in three rows. The name "Site 4/a" holds a space and a slash, and as a file name
  // the slash would point into a folder; S2's first row has no value, so one of its two rows is
  // left out.
  folder.write("study.csv",
               "Sample_ID,BestAge,BestAge_err\nSite 4/a,300,5\nS2,,8\n"
               "S2,541.7,8\n");
  ::mkdir(folder.file("out").c_str(), 0755);
  RunResult r = pdstats(folder, {"import", "study.csv", "-d", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Standard output holds only the table of what was written, with the sample's own name beside
  // the name of its file. What was left out or renamed is told on standard error, though the run
  // succeeds.
  EXPECT_EQ(r.out,
            "sample,file,pairs,left_out,value_min,value_max,error_min,"
            "error_max\nSite 4/a,out/Site_4_a,1,0,300,300,5,5\n"
            "S2,out/S2,1,1,541.7,541.7,8,8\n");
  EXPECT_NE(r.err.find("study.csv:3: left out of S2: blank value"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("sample \"Site 4/a\" written as Site_4_a"),
            std::string::npos);
  // The file holds the bare pair as pdprofile reads it, with no header and, as the table has no
  // grain column, no name after it.
  EXPECT_EQ(folder.read("out/S2"), "541.7 8\n");
  // pdprofile reads the file to the intended pairs.
  profile(folder, {"out/S2"});
  EXPECT_NE(folder.read("out/S2.prob").size(), 0u);

  // Different text from what import writes, so that any replacement of the file would show.
  folder.write("out/S2", "my own data\n");
  // The same command again, now with both files there. It is refused at the first of them, and
  // out/S2 is not touched either.
  r = pdstats(folder, {"import", "study.csv", "-d", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: will not write over out/Site_4_a, which exists: give "
            "--force to replace it, or -d DIR\n");
  EXPECT_EQ(folder.read("out/S2"), "my own data\n");
  // With --force the same files are replaced; the user's text in out/S2 is gone.
  r = pdstats(folder, {"import", "--force", "study.csv", "-d", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("out/S2"), "541.7 8\n");
}

TEST_F(Profiles, MapCoordinatesAndShepardPlotAreWrittenAllOrNone) {
  folder.write("m.svg", "old map");
  folder.write("m.csv", "old coordinates");
  // Of three outputs only the last cannot be written. The other two already exist with known text,
  // so either being replaced too early would show.
  RunResult r = pdstats(
      folder, {"map", "run1.prob", "run2.prob", "same.prob", "-o", "m.svg",
               "--csv", "m.csv", "--shepard", "nowhere/s.svg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: cannot write nowhere/s.svg: No such file or directory\n");
  EXPECT_EQ(folder.read("m.svg"), "old map");
  EXPECT_EQ(folder.read("m.csv"), "old coordinates");
  r = pdstats(folder, {"map", "--nonmetric", "run1.prob", "run2.prob",
                       "same.prob", "-o", "m.svg", "--shepard", "s.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("sample,x,y,stress\n", 0), 0u);  // no --csv
  // This run has no --csv, so it prints the coordinates and leaves the file of that name alone.
  EXPECT_EQ(folder.read("m.csv"), "old coordinates");
  std::string shepard = folder.read("s.svg");
  EXPECT_NE(shepard.find("Shepard plot: Non-metric scaling of"),
            std::string::npos);
  // Counts the marks of the Shepard plot, one for each pair of samples: three samples make 3 * 2 /
  // 2 = 3.
  std::size_t pairs = 0;
  for (std::size_t at = shepard.find("class=\"pair\""); at != std::string::npos;
       at = shepard.find("class=\"pair\"", at + 1))
    ++pairs;
  EXPECT_EQ(pairs, 3u);
  // An if and not a skip, since the checks above hold in every build and only this last one needs
  // the picture libraries.
  if (PDPLOT_PICTURES) {
    r = pdstats(folder, {"map", "run1.prob", "run2.prob", "-o", "m.svg",
                         "--shepard", "s.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder.read("s.png").substr(1, 3), "PNG");
  }
}

// The map's stress is Kruskal's stress-1 of the coordinates it writes:
// recomputed from the CSV and the dissimilarities, sqrt(1 - likeness)
// from compare's matrix, for both methods.
TEST(MapStress, IsStress1OfTheWrittenCoordinates) {
  TempFolder folder;
  std::vector<std::string> names;
  // A fixed start, so that the samples do not change from one run to the next.
  unsigned seed = 7;
  auto next = [&] {
    // A linear congruential step; unsigned arithmetic wraps round by definition, so no overflow
    // needs care. The shift drops the lowest eight bits, which repeat after few steps, and the
    // remainder gives a fraction from 0 to 0.9999.
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 10000) / 10000;
  };
  // Nine samples of four grains, with values from 3 to 17 and errors from 0.5 to 2.5, which keeps
  // the grains inside the default range 0..20. That many samples do not fit a plane exactly, so
  // there is a stress to compare.
  for (int s = 0; s < 9; ++s) {
    std::string text;
    for (int k = 0; k < 4; ++k) {
      char line[64];
      std::snprintf(line, sizeof line, "%.2f %.2f\n", 3 + 14 * next(),
                    0.5 + 2 * next());
      text += line;
    }
    // The names are s0 to s8, and their order fixes the order of the rows in both tables read
    // below.
    names.push_back(std::string(1, 's').append(std::to_string(s)));
    folder.write(names.back(), text);
  }
  profile(folder, names);
  std::vector<std::string> files;
  for (const std::string& n : names) files.push_back(n + ".prob");
  std::vector<std::string> args{"compare", "--matrix", "likeness"};
  args.insert(args.end(), files.begin(), files.end());
  RunResult matrix = pdstats(folder, args);
  ASSERT_EQ(matrix.status, 0) << matrix.err;
  Matrix delta;
  std::istringstream rows(matrix.out);
  std::string row;
  // Passes over the line of labels; in the rows the first cell is the label, so the numbers start
  // at cell 1.
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    std::vector<std::string> c = cells(row);
    std::vector<double> values;
    for (std::size_t k = 1; k < c.size(); ++k) {
      double v = std::strtod(c[k].c_str(), nullptr);
      // Row and column count from 0, and delta holds the rows done so far, so its size is the
      // number of this row and the test picks the diagonal. Elsewhere a likeness of 0.75 gives
      // sqrt(0.25) = 0.5. The max keeps a likeness a rounding above 1 from giving the root of a
      // negative number.
      values.push_back(k - 1 == delta.size() ? 0
                                             : std::sqrt(std::max(0.0, 1 - v)));
    }
    delta.push_back(values);
  }
  ASSERT_EQ(delta.size(), names.size());
  // The dissimilarities are the same for both methods; only the map is made again, over the same
  // two files.
  for (bool nonmetric : {false, true}) {
    std::vector<std::string> map{"map", "-o", "m.svg", "--csv", "m.csv"};
    if (nonmetric) map.push_back("--nonmetric");
    map.insert(map.end(), files.begin(), files.end());
    RunResult r = pdstats(folder, map);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream csv(folder.read("m.csv"));
    Matrix points;
    // No stress can be negative, so a table without rows could not pass for a map with one.
    double stress = -1;
    std::getline(csv, row);
    while (std::getline(csv, row)) {
      std::vector<std::string> c = cells(row);
      points.push_back({std::strtod(c[1].c_str(), nullptr),
                        std::strtod(c[2].c_str(), nullptr)});
      // The stress belongs to the whole map and stands in each row; the last one read is kept.
      stress = std::strtod(c[3].c_str(), nullptr);
    }
    ASSERT_EQ(points.size(), names.size());
    // Makes sure that there is a real misfit: two values near 0 would agree within 1e-12 whatever
    // their formula.
    EXPECT_GT(stress, 1e-3) << nonmetric;
    // The stress is worked out anew from the coordinates as printed, so this also fails if the
    // table has too few digits to give it back.
    EXPECT_NEAR(stress,
                nonmetric ? nonmetric_stress(points, delta)
                          : classical_stress(points, delta),
                1e-12)
        << (nonmetric ? "non-metric" : "classical");
  }
}

TEST_F(Profiles, KdeFilesAreTakenAsProfiles) {
  // The first three samples have two grains each and wide has one, from which no bandwidth can be
  // made. With --same-bandwidth all four take one value, so wide no longer fails as it does in
  // kFailures.
  RunResult r = pdstats(folder, {"kde", "run1", "run2", "same", "wide",
                                 "--range", "0:20", "--same-bandwidth"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two grains: no root, the plug-in; one grain: the median of the others'
  // (1.3819562 twice, 1.9347386).
  EXPECT_EQ(r.out,
            "sample,kde,grains,outside,method,scale,bandwidth,root,least_width,"
            "greatest_width\n"
            "run1,run1.kde,2,0,botev,linear,1.3819562,no,1.3819562,1.3819562\n"
            "run2,run2.kde,2,0,botev,linear,1.3819562,no,1.3819562,1.3819562\n"
            "same,same.kde,2,0,botev,linear,1.3819562,no,1.3819562,1.3819562\n"
            "wide,wide.kde,1,0,botev,linear,1.3819562,,1.3819562,1.3819562\n");
  // The record beside the KDE tells that wide had no bandwidth of its own and was given the common
  // one.
  EXPECT_NE(folder.read("wide.kde.settings").find("\nown_bandwidth=none\n"),
            std::string::npos);
  std::string rows = folder.read("run1.kde");
  // The number of rows when neither --points nor --step is given.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 16384);

  // The samples beside them are read and checked against their records.
  r = pdstats(folder, {"compare", "run1.kde", "same.kde", "run2.kde"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The start of the second line, which holds the first pair, run1 with same; the cells are cut
  // from there to the next line end.
  std::size_t first = r.out.find('\n') + 1;
  std::vector<std::string> same =
      cells(r.out.substr(first, r.out.find('\n', first) - first));
  ASSERT_EQ(same.size(), 17u);
  // Cell 3 is the likeness, as the header checked in CompareIdenticalAndDifferent shows.
  EXPECT_EQ(same[3], "1");
  EXPECT_EQ(same[9], "0");  // KS D of the very same values
  // The first two samples are exchanged. The first profile that does not fit its sample stops the
  // command, so run2 against run1.kde is the one named.
  r = pdstats(folder, {"compare", "--samples", "run2,run1,same", "run1.kde",
                       "run2.kde", "same.kde"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pdstats: run2 is not the sample of run1.kde: ", 0), 0u)
      << r.err;
  r = pdstats(folder, {"peaks", "--min-pairs", "1", "run1.kde"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("sample,x,density,share,pairs\nrun1,", 0), 0u);
  r = pdstats(folder,
              {"map", "run1.kde", "run2.kde", "same.kde", "-o", "m.svg"});
  ASSERT_EQ(r.status, 0) << r.err;

  // A KDE without its record cannot have its sample checked.
  ::unlink(folder.file("run2.kde.settings").c_str());
  // The sample run2 still lies beside run2.kde and would be used, but without the record there is
  // nothing to check it against, so the command refuses instead of comparing unchecked.
  r = pdstats(folder, {"compare", "run1.kde", "run2.kde"});
  EXPECT_EQ(r.err,
            "pdstats: run2.kde has no record of how it was made "
            "(run2.kde.settings cannot be read): make it again with pdstats "
            "kde, or give no sample for it\n");
  // With no samples asked for, the missing record does not matter and the curves alone are
  // compared.
  r = pdstats(folder, {"compare", "--no-samples", "run1.kde", "run2.kde"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Profiles, KdeGridsFolderAndAFailedRun) {
  folder.make_folder("out");
  // The KDEs go to the folder given with -d, and the table of bandwidths to the file given with
  // -o, which is not in that folder.
  RunResult r = pdstats(
      folder, {"kde", "run1", "run2", "--range", "0:10", "--step", "0.5",
               "--bandwidth", "1", "-d", "out", "-o", "bandwidths.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The whole list of names, so a temporary file left behind, or a .kde written beside its sample
  // instead of into out, would fail it.
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{
                "bad.prob", "bandwidths.csv", "bump.prob", "empty", "flat.prob",
                "nan", "out", "run1", "run1.prob", "run2", "run2.prob", "same",
                "same.prob", "wide", "wide.prob", "zero", "zero.prob"}));
  std::string kde = folder.read("out/run1.kde");
  EXPECT_EQ(kde.rfind("   0.000000  ", 0), 0u);
  // From 0 to 10 in steps of 0.5 there are 10 / 0.5 + 1 = 21 rows, both ends included; the two
  // checks around this one look for the first and the last x.
  EXPECT_EQ(std::count(kde.begin(), kde.end(), '\n'), 21);
  EXPECT_NE(kde.find("\n   10.0000  "), std::string::npos);
  std::string record = folder.read("out/run1.kde.settings");
  // The record keeps the grid as it was asked for, with its step and the number of rows that came
  // of it.
  EXPECT_NE(record.find("\ngrid=step\nlow=0\nhigh=10\nstep=0.5\nrows=21\n"),
            std::string::npos)
      << record;
  // A run that fails leaves every earlier file as it was.
  r = pdstats(folder, {"kde", "run1", "nan", "--range", "0:10", "-d", "out",
                       "--bandwidth", "2"});
  EXPECT_EQ(r.status, 1);
  // The file is the one the first run wrote, so no KDE is put in place before all samples have
  // succeeded.
  EXPECT_EQ(folder.read("out/run1.kde"), kde);
}

}  // namespace
}  // namespace stats_test
