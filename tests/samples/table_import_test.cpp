// Spreadsheet exports read as samples: each layout, separator, header word
// and kind of bad cell, with the pairs each must give; and every sample
// file written reads back through pdprofile's reader as the same floats.
#include "samples/table_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample_file.h"
#include "scratch_folder.h"
#include "suite/error.h"
#include "table_expected.h"

namespace {

using samples::TableOptions;

using table_test::Expected;

// One table and what reading it must give. The test hands file, text and options to
// samples::read_table and compares the result field by field. The file name matters beyond the
// notes: a table without a sample column names its one sample after it, so semi.csv gives "semi"
// and labels.csv "labels".
struct ExportCase {
  const char* why;
  const char* file;
  std::string text;
  TableOptions options;
  std::vector<Expected> samples;
  std::vector<std::string> notes_holding;  // each is in some note
};

const ExportCase kExports[] = {
    {"long, detritalPy's names, blank and non-numeric cells left out",
     "study.csv",
     "Sample_ID,Grain,BestAge,BestAge_err\nS1,Z001,300,5\nS1,Z002,,8.0\n"
     "S1,Z003,541.7,8.0\nS2,Z1,1069.2,27.4\nS2,Z2,n.d.,3\nS2,Z3,12,#N/A\n",
     {},
     {{"S1", {300, 541.7f}, {5, 8}, 1}, {"S2", {1069.2f}, {27.4f}, 2}},
     {"study.csv:3: left out of S1: blank value",
      "study.csv:6: left out of S2: value \"n.d.\" is not a number",
      "study.csv:7: left out of S2: error \"#N/A\" is not a number",
      "taken as 1 sigma"}},
    {"long, detzrcr's order, errors said to be 2 sigma, CR line ends",
     "z.csv",
     "age,uncert 2s,sample\r500,10,A\r510,20,A\r",
     {},
     {{"A", {500, 510}, {5, 10}, 0}},
     {"are 2 sigma: halved"}},
    {"a lab's several ages: the best age is taken",
     "lab.csv",
     "sample,206Pb/238U age,2s,207Pb/206Pb age,2s,Best age,Best age 2s\n"
     "X,100,2,120,30,100,2\n",
     {},
     {{"X", {100}, {1}, 0}},
     {}},
    {"wide pairs under a row of names and a row of words",
     "wide.csv",
     "S01,,S02,\nAge (Ma),2s (Ma),Age (Ma),2s (Ma)\n300,10,400,8\n"
     "310,12,,\n",
     {},
     {{"S01", {300, 310}, {5, 6}, 0}, {"S02", {400}, {4}, 0}},
     {}},
    {"semicolons, decimal commas, a byte-order mark, CR LF",
     "semi.csv",
     "\xEF\xBB\xBF"
     "age;uncert\r\n1,5;0,2\r\n3,25;0,1\r\n",
     {},
     {{"semi", {1.5f, 3.25f}, {0.2f, 0.1f}, 0}},
     {}},
    {"tabs and quoted fields",
     "tab.txt",
     "\"Sample\"\t\"Age\"\t\"Err\"\n\"a, b\"\t7\t1\n",
     {},
     {{"a, b", {7}, {1}, 0}},
     {}},
    {"no header: a grain label before each pair",
     "labels.csv",
     "Z001,1872.8,41.1\nZ002,1900,30\n",
     {},
     {{"labels", {1872.8f, 1900}, {41.1f, 30}, 0}},
     {"(no header row)"}},
    {"a percentage error column",
     "pct.csv",
     "sample,age,err %\nP,200,5\n",
     {},
     {{"P", {200}, {10}, 0}},
     {}},
    {"values alone, errors given",
     "iso.csv",
     "A,B\n10,20\n30,\n",
     {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10.0,
      std::nullopt},
     {{"A", {10, 30}, {1, 3}, 0}, {"B", {20}, {2}, 0}},
     {}},
    {"the user says 2 sigma where the header does not",
     "two.csv",
     "sample,age,err\nT,100,4\n",
     {std::nullopt, std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt},
     {{"T", {100}, {2}, 0}},
     {}},
    {"an error of 0 is left out, never read",
     "zero.csv",
     "sample,age,err\nZ,100,0\nZ,101,1\n",
     {},
     {{"Z", {101}, {1}, 1}},
     {"an error of 0"}},
};

TEST(TableImport, ExportsGiveTheirSamples) {
  for (const ExportCase& c : kExports) {
    samples::TableRead read = samples::read_table(c.file, c.text, c.options);
    // Fatal, since the loop below indexes read.samples by the expected count. A failure here also
    // ends the test before the remaining cases.
    ASSERT_EQ(read.samples.size(), c.samples.size()) << c.why;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      const samples::TableSample& got = read.samples[i];
      EXPECT_EQ(got.name, c.samples[i].name) << c.why;
      // Vectors of floats compared with ==, so the text 541.7 must become the very float that
      // 541.7f is.
      EXPECT_EQ(got.value, c.samples[i].value) << c.why;
      EXPECT_EQ(got.error, c.samples[i].error) << c.why;
      EXPECT_EQ(got.left_out, c.samples[i].left_out) << c.why;
    }
    // Notes beyond those listed are allowed; only a listed text that no note holds is a failure.
    for (const std::string& want : c.notes_holding) {
      bool found = false;
      for (const std::string& note : read.notes) {
        found = found || note.find(want) != std::string::npos;
      }
      EXPECT_TRUE(found) << c.why << ": no note holds " << want;
    }
  }
}

// read_table must throw suite::Error for each table. ADD_FAILURE reports a table that was read and
// lets the loop go on, while an exception of another type passes the catch and fails the test.
TEST(TableImport, TablesThatCannotBeReadAreRefusedSayingWhatToDo) {
  struct Refusal {
    const char* file;
    std::string text;
    const char* holding;
  };
  // Near misses of tables kExports reads: the values of iso.csv are read there once an error
  // percentage is given, and the several ages of lab.csv because one of them is a best age.
  const Refusal refusals[] = {
      {"book.xlsx", "PK\x03\x04...", "save its sheet as CSV"},
      {"iso.csv", "A,B\n10,20\n", "--error-percent P or --error VALUE"},
      {"ages.csv", "sample,U-Pb age,Pb-Pb age,err\nX,1,2,3\n",
       "choose one with --value-column"},
      {"odd.csv", "foo,bar,baz\nx,y,z\n", "cannot tell the layout"},
  };
  for (const Refusal& r : refusals) {
    try {
      samples::read_table(r.file, r.text, {});
      ADD_FAILURE() << r.file << " was read";
    } catch (const suite::Error& e) {
      EXPECT_NE(std::string(e.what()).find(r.holding), std::string::npos)
          << e.what();
    }
  }
}

TEST(TableImport, SampleFilesReadBackAsTheVeryFloats) {
  test_support::ScratchFolder folder;
  samples::TableSample s{"s", {}, {}, {}, 0};
  // Values whose shortest text is near a midpoint between floats, tiny and
  // huge ones, and the usual ages.
  for (float v : {1872.8f, 0.1f, 3.4028235e38f, 1.17549435e-38f, 1e-45f,
                  16777217.0f, 8.589973e9f, 2.3509886e-38f, 541.7f}) {
    s.value.push_back(v);
    // Thirds seldom have a short decimal text, and those of the tiny values fall below the least
    // normal float: 1e-45f / 3 rounds to 0.
    s.error.push_back(v / 3);
  }
  folder.write("s", samples::sample_file_text(s));
  samples::SamplePairs back = samples::read_sample_file(folder.file("s"));
  EXPECT_EQ(back.value, s.value);
  EXPECT_EQ(back.error, s.error);
}

}  // namespace
