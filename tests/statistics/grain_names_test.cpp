// Grain names and values-only samples through pdstats' readers: check
// takes a name after a plain pair and still tells a number there, mda
// names its grains, kde reads values alone, the rest refuse them by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "shell_run.h"

namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

using stats_test::pdstats;

// Shared by the refusals of compare and peaks. The text names the sample v, so it fits only tests
// that write their values-only sample under that name.
const char* const kValuesOnlyRefused =
    "pdstats: v is a values-only sample (one value a line, no "
    "errors): pdprofile needs each value's error; pdstats kde, pdstats mda "
    "(YSG) and the Python package read it; this command needs its errors\n";

TEST(GrainNames, CheckTakesANameAndTellsANumber) {
  struct Case {
    const char* why;
    std::string sample;
    std::string out;
    int status;
  };
  // Standard output is compared whole, and the status is 1 wherever a complaint follows the
  // summary line. The comma case shows how a pair is cut: "300,5 6,1 Z01" gives value 300 and
  // error 5, so the summary runs from 300 to 300, and what follows is not taken as a name. In "2*5
  // Z01" the repeat count fills both value and error with 5, and Z01 is dropped without being
  // counted as named.
  const Case cases[] = {
      {"names after plain pairs", "412.3 6.1 Z01\n300 5 Zircon 2\n",
       "s: 2 pairs (2 named); values 300 to 412.3; errors 5 to 6.1\n", 0},
      {"a name's commas and blanks are its own",
       "412.3,6.1,Z01,,core\n300,5,Zircon 2 rim\n",
       "s: 2 pairs (2 named); values 300 to 412.3; errors 5 to 6.1\n", 0},
      {"a decimal comma before a name", "300,5 6,1 Z01\n",
       "s: 1 pair; values 300 to 300; errors 5 to 5\n"
       "s:1: a decimal comma in \"300,5 6,1 Z01\": pdprofile reads value 300 "
       "and error 5 (the comma separates numbers)\n",
       1},
      {"two pairs on a line", "412.3 6.1 420 5\n",
       "s: 1 pair; values 412.3 to 412.3; errors 6.1 to 6.1\n"
       "s:1: 4 numbers on the line \"412.3 6.1 420 5\": pdprofile reads only "
       "value 412.3 and error 6.1 and ignores the rest\n",
       1},
      {"a number after the pair", "1 412.3 6.1\n",
       "s: 1 pair; values 1 to 1; errors 412.3 to 412.3\n"
       "s:1: 3 numbers on the line \"1 412.3 6.1\": pdprofile reads only "
       "value 1 and error 412.3 and ignores the rest (is the first column a "
       "grain number?)\n",
       1},
      {"a repeat count is no plain pair: its text is no name", "2*5 Z01\n",
       "s: 1 pair; values 5 to 5; errors 5 to 5\n", 0},
      {"a values-only sample", "values-only\n412.3\n",
       "s: 0 pairs before reading stops\n"
       "s:1: pdprofile stops here with \"Illegal character in numeric input\" "
       "at column 1 (\"values-only\"): a values-only sample (one value a "
       "line, no errors): pdprofile needs each value's error; pdstats kde, "
       "pdstats mda (YSG) and the Python package read it; the run ends with "
       "that report and no pair after it is read\n",
       1},
  };
  for (const Case& c : cases) {
    // A new folder for each case, as they all write a sample called s.
    ScratchFolder folder;
    folder.write("s", c.sample);
    RunResult r = pdstats(folder, {"check", "--no-sample-size", "s"});
    EXPECT_EQ(r.status, c.status) << c.why << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.why;
  }
}

TEST(GrainNames, MdaNamesTheGrainsBesideTheirLines) {
  ScratchFolder folder;
  // The third grain has no name: it is named by its line.
  folder.write("s", "300 5 Z01\n310 4 Z02\n\n305 3\n900 9 Z05\n");
  // The same kind of sample with no names at all: its grains column stays empty, where the unnamed
  // grain of s is told by its line number.
  folder.write("bare", "300 5\n310 4\n");
  RunResult r = pdstats(folder, {"mda", "--methods", "YSG,YC2s3", "s", "bare"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "sample,method,age,se,lo,hi,mswd,n,lines,grains");
  std::vector<std::string> ends;
  // Cuts each row down to its first two and last two fields, so that the ages need not be known
  // here: a row of s for YSG becomes "s,YSG 1,Z01". The inner rfind starts before the last comma
  // and so finds the second last one, which holds only while no name has a comma in it. A last row
  // without a line end would not be collected.
  for (std::size_t at = r.out.find('\n') + 1, end;
       (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string row = r.out.substr(at, end - at);
    std::size_t n = row.rfind(',', row.rfind(',') - 1);
    ends.push_back(row.substr(0, row.find(',', row.find(',') + 1)) + " " +
                   row.substr(n + 1));
  }
  EXPECT_EQ(ends,
            (std::vector<std::string>{"s,YSG 1,Z01", "s,YC2s3 1-2 4,Z01 Z02 4",
                                      "bare,YSG 1,", "bare,YC2s3 ,"}));
}

TEST(GrainNames, MdaQuotesANameAsCsvDoes) {
  ScratchFolder folder;
  folder.write("q", "300 5 Z01, rim\n303 4 \"core\"\n");
  RunResult r = pdstats(folder, {"mda", "--methods", "YC1s2", "q"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The search starts at the lines column, so the comparison covers the grains field to the end of
  // the output. The two names are joined by a blank into one field, quoted for its comma, with the
  // quotes around core doubled.
  EXPECT_EQ(r.out.substr(r.out.rfind(",1-2,")),
            ",1-2,\"Z01, rim \"\"core\"\"\"\n");
}

TEST(ValuesOnly, KdeReadsThemAsTheSameValuesWithErrors) {
  ScratchFolder folder;
  folder.write("v", "values-only\n412.3 Z01\n300\n\n1872.8\n");
  folder.write("p", "412.3 6.1\n300 5\n1872.8 41.1\n");
  // One run with one range and one number of points puts both estimates on the same grid, without
  // which the two files could not be compared byte for byte.
  RunResult r =
      pdstats(folder, {"kde", "v", "p", "--range", "0:4500", "--points", "64"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A KDE takes no errors: the same values give the same file.
  EXPECT_EQ(folder.read("v.kde"), folder.read("p.kde"));
  EXPECT_NE(r.out.find("\nv,v.kde,3,0,botev,"), std::string::npos) << r.out;
}

TEST(ValuesOnly, MdaGivesTheYoungestAgeAndSaysWhatItCannot) {
  ScratchFolder folder;
  folder.write("v", "values-only\n412.3 Z01\n300 Z02\n1872.8\n");
  RunResult r = pdstats(folder, {"mda", "--methods", "YSG,YC1s2,MLA", "v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "sample,method,age,se,lo,hi,mswd,n,lines,grains\n"
            "v,YSG,300,,,,,1,3,Z02\n"
            "v,YC1s2,,,,,,,,\n"
            "v,MLA,,,,,,,,\n");
  EXPECT_EQ(r.err,
            "v: values only, no errors: the rows of YC1s2, MLA, "
            "which need errors, are empty\n");
  // With no method that needs errors there is nothing to tell, and standard error must be empty.
  RunResult ysg = pdstats(folder, {"mda", "--methods", "YSG", "v"});
  EXPECT_EQ(ysg.err, "");
}

TEST(ValuesOnly, TheCommandsThatNeedErrorsRefuseThemByName) {
  ScratchFolder folder;
  folder.write("v", "values-only\n412.3\n300\n1872.8\n");
  folder.write("p", "412.3 6.1\n300 5\n1872.8 41.1\n");
  // Writes the v.kde and p.kde that the runs below are given. It must succeed first, or the
  // refusals could come from files that do not exist.
  ASSERT_EQ(
      pdstats(folder, {"kde", "v", "p", "--range", "0:4500", "--points", "64"})
          .status,
      0);
  const std::vector<std::vector<std::string>> runs = {
      {"compare", "v.kde", "p.kde"},
      {"peaks", "v.kde"},
  };
  for (const auto& args : runs) {
    RunResult r = pdstats(folder, args);
    EXPECT_EQ(r.status, 1) << args[0];
    // The commands are given v.kde, yet the refusal names v, the sample behind it. The empty
    // standard output below shows that no part of a table came out first.
    EXPECT_EQ(r.err, kValuesOnlyRefused) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
}

}  // namespace
