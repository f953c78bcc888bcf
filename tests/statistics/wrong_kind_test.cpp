// The wrong kind of file: a profile or a KDE where a sample is wanted, a
// sample where a profile is wanted, a spreadsheet export where pdprofile
// wants a sample; each command says what the file is and what to run.
#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"
#include "statistics/shell_run.h"

namespace stats_test {
namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

const std::string kProfileOfS =
    "s.prob is a profile of pdprofile's, made from the sample s, not a "
    "sample: give the sample s\n";
const std::string kKdeOfS =
    "out/s.kde is a KDE of pdstats kde's, made from the sample s, not a "
    "sample: give the sample s\n";
const std::string kSampleS =
    "s is a sample (a value and its error a line), not a profile: make its "
    "profile with pdprofile --range LOW:HIGH s\n";

TEST(WrongKind, EachCommandSaysWhatTheFileIsAndWhatToRun) {
  const struct {
    const char* command;
    std::string out;  // standard output, where it tells
    std::string err;
  } cases[] = {
      // A profile or a KDE where a sample is wanted.
      {"$PDPROFILE --range 0:30 s.prob", "", "pdprofile: " + kProfileOfS},
      {"$PDSTATS mda s.prob", "", "pdstats: " + kProfileOfS},
      {"$PDSTATS kde --range 0:30 out/s.kde", "", "pdstats: " + kKdeOfS},
      {"$PDSTATS compare s.prob t.prob --samples s.prob,t", "",
       "pdstats: " + kProfileOfS},
      {"$PDPLOT s.prob --samples=s.prob --rug -o p.svg", "",
       "pdplot: " + kProfileOfS},
      {"$PDSTATS check out/s.kde",
       "out/s.kde: a KDE of pdstats kde's, made from the sample s, not a "
       "sample: check s\n",
       ""},
      // A sample where a profile is wanted.
      {"$PDSTATS peaks s", "", "pdstats: " + kSampleS},
      {"$PDSTATS compare s t.prob", "", "pdstats: " + kSampleS},
      {"$PDSTATS kde --range 0:30 t --grid-of s", "", "pdstats: " + kSampleS},
      {"$PDPLOT s -o p.svg", "", "pdplot: " + kSampleS},
      // A spreadsheet export where pdprofile wants a sample, in each layout.
      {"$PDPROFILE --range 0:30 long.csv", "",
       "pdprofile: long.csv:1: \"Illegal character in numeric input\" at "
       "column 1 (\"Sample_ID\"): the header row of a spreadsheet export "
       "(long, a sample column \"Sample_ID\"): run pdstats import long.csv\n"},
      {"$PDPROFILE --range 0:30 one.csv", "",
       "pdprofile: one.csv:1: \"Illegal character in numeric input\" at "
       "column 1 (\"Age\"): the header row of a spreadsheet export (one "
       "sample, a value column \"Age (Ma)\" and an error column \"2s\"): run "
       "pdstats import one.csv\n"},
      {"$PDPROFILE --range 0:30 wide.csv", "",
       "pdprofile: wide.csv:1: \"Illegal character in numeric input\" at "
       "column 1 (\"POR-1\"): the header row of a spreadsheet export (wide "
       "pairs, a sample's name over each pair of columns): run pdstats import "
       "wide.csv\n"},
      {"$PDPROFILE --range 0:30 ages.csv", "",
       "pdprofile: ages.csv:1: \"Illegal character in numeric input\" at "
       "column 1 (\"POR-1\"): the header row of a spreadsheet export (values "
       "alone, one column a sample): run pdstats import ages.csv\n"},
      {"$PDSTATS check long.csv | tail -1",
       "long.csv: a table pdstats import reads (long, 2 samples, 2 pairs): "
       "run pdstats import long.csv\n",
       ""},
  };
  ScratchFolder folder;
  folder.write("s", "10 1\n12 2\n15 1.5\n");
  folder.write("t", "11 1\n13 2\n");
  folder.write("long.csv", "Sample_ID,BestAge,BestAge_err\nA,10,1\nB,12,2\n");
  folder.write("one.csv", "Age (Ma);2s\n10;1\n");
  folder.write("wide.csv", "POR-1,,POR-2,\n10,1,12,2\n");
  folder.write("ages.csv", "POR-1,POR-2\n10,12\n");
  folder.make_folder("out");
  RunResult made = shell(folder,
                         "printf 's\\n0\\n30\\nt\\n0\\n30\\nstop\\n' | "
                         "$PDPROFILE > /dev/null && "
                         "$PDSTATS kde --range 0:30 s -d out > /dev/null");
  ASSERT_EQ(made.status, 0) << made.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    RunResult run = shell(folder, c.command);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace stats_test
