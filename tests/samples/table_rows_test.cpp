// Every line of a table read or told: quotes out of place, blank, short and
// wider rows, rows in another separator, text in other encodings, numbers a
// float cannot hold, the spellings of 2 sigma, and grain names kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/header_words.h"
#include "samples/table_import.h"
#include "scratch_folder.h"
#include "suite/error.h"
#include "table_expected.h"

namespace {

using samples::TableOptions;

using table_test::Expected;

// The text is read under the name t.csv, so each note starts with that. The grain names are
// compared too: a case whose rows carry names must list those of the rows kept, and one that lists
// none expects none.
struct RowCase {
  const char* why;
  std::string text;
  std::vector<Expected> samples;
  std::vector<std::string> notes;  // each the whole of some note
};

// Takes the number of names from grain_end and copies each into a string of its own, so that the
// result can be compared with Expected::grains. A sample without kept names gives an empty list.
std::vector<std::string> grains_of(const samples::TableSample& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.grain_end.size(); ++i) {
    out.emplace_back(s.grain(i));
  }
  return out;
}

// Reads the case's text and compares samples, grain names and notes. As the ASSERT stands in a
// helper, a wrong number of samples leaves only this call, and the caller's loop goes on with its
// next case.
void expect_read(const RowCase& c, const TableOptions& options = {}) {
  samples::TableRead read = samples::read_table("t.csv", c.text, options);
  ASSERT_EQ(read.samples.size(), c.samples.size()) << c.why;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const samples::TableSample& got = read.samples[i];
    const Expected& want = c.samples[i];
    EXPECT_EQ(got.name, want.name) << c.why;
    EXPECT_EQ(got.value, want.value) << c.why << ": " << want.name;
    EXPECT_EQ(got.error, want.error) << c.why << ": " << want.name;
    EXPECT_EQ(got.left_out, want.left_out) << c.why << ": " << want.name;
    EXPECT_EQ(grains_of(got), want.grains) << c.why << ": " << want.name;
  }
  // Whole notes are compared, so a changed word or line number fails. On failure the notes that
  // were given are all printed, to show which one came closest.
  for (const std::string& note : c.notes) {
    bool found = false;
    for (const std::string& n : read.notes) found = found || n == note;
    std::string all;
    for (const std::string& n : read.notes) all += "\n  " + n;
    EXPECT_TRUE(found) << c.why << ": no note\n  " << note << "\namong" << all;
  }
  // Applies to every case, also those without a NUL in their text: a NUL byte must reach a note
  // only in its written form, as in "Z\01", since a raw one could cut the message short where it
  // is printed as a C string.
  for (const std::string& n : read.notes) {
    EXPECT_EQ(n.find('\0'), std::string::npos) << c.why << ": " << n;
  }
}

const char* const kHeader = "Sample,Grain,Age,Err (1s)\n";

TEST(TableRows, EveryLineAfterTheHeaderIsReadOrTold) {
  // Texts with a NUL byte are built with a length, as a string made from a bare literal would end
  // at the first NUL. Their literals are split after \0 because \01 would be read as one octal
  // escape, a single byte 1, instead of a NUL and the digit 1.
  const RowCase cases[] = {
      {"a stray quote is told at its line and counted against its sample; "
       "the rows after it are read",
       std::string(kHeader) +
           "S01,Z01,412.3,6.1\nS01,\"Z02\" x,418.9,5.8\nS01,Z03,420,5\n"
           "S02,Z04,300,4\n",
       {{"S01", {412.3f, 420}, {6.1f, 5}, 1, {"Z01", "Z03"}},
        {"S02", {300}, {4}, 0, {"Z04"}}},
       {"t.csv:3: row left out: a stray double quote (a quote inside a "
        "cell, or text after a quoted cell): quote the whole cell and "
        "double the quotes in it, as \"Z02 \"\"x\"\"\""}},
      {"a quote never closed is told; the rows after it are read",
       std::string(kHeader) + "S01,\"Z01,1,2\nS01,Z02,3,1\nS02,Z03,5,1\n",
       {{"S01", {3}, {1}, 1, {"Z02"}}, {"S02", {5}, {1}, 0, {"Z03"}}},
       {"t.csv:2: row left out: a double quote that is not closed on its "
        "line (a quoted cell would run on over the rows after it)"}},
      {"a quoted cell over two lines that makes a whole row is read",
       std::string(kHeader) + "S01,\"Z\n01\",7,1\nS01,Z02,8,1\n",
       {{"S01", {7, 8}, {1, 1}, 0, {"Z_01", "Z02"}}},
       {"t.csv:2: grain name \"Z\\n01\" written as \"Z_01\" (a line end or "
        "NUL byte cannot stand in a sample file)"}},
      {"blank rows and rows of empty cells, one note a run",
       std::string(kHeader) + "S01,Z01,1,1\n\n,,,\n  \nS01,Z02,2,1\n,,,\n",
       {{"S01", {1, 2}, {1, 1}, 0, {"Z01", "Z02"}}},
       {"t.csv:3-5: blank rows, no grain", "t.csv:7: a blank row, no grain"}},
      {"a short row, and a row without value or error, count against their "
       "sample",
       std::string(kHeader) + "S01,Z04\nS01,Z05,,\nS01,Z06,9,1\n",
       {{"S01", {9}, {1}, 2, {"Z06"}}},
       {"t.csv:2: left out of S01: a short row: 2 cells where the header "
        "row has 4",
        "t.csv:3: left out of S01: blank value"}},
      {"a row in another separator",
       std::string(kHeader) + "S01;Z05;400;5\nS01,Z06,9,1\n",
       {{"S01", {9}, {1}, 0, {"Z06"}}},
       {"t.csv:2: left out: its cells are separated by semicolons, the "
        "header row's by commas"}},
      {"an unquoted decimal comma makes cells beyond the header's",
       std::string(kHeader) + "N,Z1,1,5,5\nN,Z2,\"1,5\",1\n",
       {{"N", {}, {}, 2}},
       {"t.csv:2: left out of N: 5 cells where the header row has 4 "
        "(decimal commas in a comma-separated table? quote such numbers, "
        "or save with semicolons)",
        "t.csv:3: left out of N: value \"1,5\" is not a number"}},
      {"empty cells beyond the header's are no cells",
       std::string(kHeader) + "S01,Z1,3,1,,\n",
       {{"S01", {3}, {1}, 0, {"Z1"}}},
       {}},
      {"a column the import does not read is named once",
       "Sample,Grain,U ppm,Age,Err (1s)\nA,a,100,3,1\nA,b,200,4,1\n",
       {{"A", {3, 4}, {1, 1}, 0, {"a", "b"}}},
       {"t.csv: a column not read: \"U ppm\""}},
      {"a NUL byte in a name is mended and shown in the note",
       std::string(kHeader) + std::string("S01,Z\0"
                                          "1,3,1\n",
                                          13),
       {{"S01", {3}, {1}, 0, {"Z_1"}}},
       {"t.csv:2: grain name \"Z\\01\" written as \"Z_1\" (a line end or "
        "NUL byte cannot stand in a sample file)"}},
      {"a NUL byte in a sample's name is mended once, in notes and name",
       std::string(kHeader) + std::string("S\0"
                                          "1,Z1,3,1\nS\0"
                                          "1,Z2,4,1\nS\0"
                                          "1,Z3\n",
                                          29),
       {{"S_1", {3, 4}, {1, 1}, 1, {"Z1", "Z2"}}},
       {"t.csv:2: sample name \"S\\01\" written as \"S_1\" (a line end or "
        "NUL byte cannot stand in a note or a table)",
        "t.csv:4: left out of S_1: a short row: 2 cells where the header row "
        "has 4"}},
      {"a NUL byte in a number is told, not cut off",
       std::string(kHeader) + std::string("S01,Z1,3\0"
                                          "9,1\n",
                                          13),
       {{"S01", {}, {}, 1, {}}},
       {"t.csv:2: left out of S01: value \"3\\09\" is not a number"}},
  };
  for (const RowCase& c : cases) expect_read(c);
}

TEST(TableRows, NumbersAFloatCannotHoldAreLeftOutAndTold) {
  // The limits are those of a normal float, from about 1.175e-38 to 3.403e38, so 3.4e38 is kept
  // and 1e300 is not. They hold for the error after conversion: 5 % of an age of 0 is 0, and a
  // 2-sigma 2.2e-38 halves to 1.1e-38, below the least normal float. The notes still quote the
  // number as the table has it.
  const RowCase cases[] = {
      {"overflow, an error that becomes 0 or subnormal, a value that "
       "becomes subnormal",
       "sample,age,err\nA,1e300,5\nA,100,1e-50\nA,100,1e-40\nA,1e-40,1\n"
       "A,3.4e38,1e38\n",
       {{"A", {3.4e38f}, {1e38f}, 4}},
       {"t.csv:2: left out of A: value 1e300 is beyond single precision",
        "t.csv:3: left out of A: error 1e-50 is 0 in single precision "
        "(every density would be NaN)",
        "t.csv:4: left out of A: error 1e-40 is subnormal in single "
        "precision (every density would be NaN)",
        "t.csv:5: left out of A: value 1e-40 is too small for single "
        "precision (it would be 1e-40)"}},
      {"a percent error of an age of 0",
       "sample,age,err %\nA,0,5\nA,10,5\n",
       {{"A", {10}, {0.5f}, 1}},
       {"t.csv:2: left out of A: error 5 % is 0 in single precision "
        "(every density would be NaN)"}},
      {"2-sigma errors halved below the least normal float",
       "sample,age,err 2s\nA,1,2.2e-38\n",
       {{"A", {}, {}, 1}},
       {"t.csv:2: left out of A: error 2.2e-38 is subnormal in single "
        "precision (every density would be NaN)"}},
  };
  for (const RowCase& c : cases) expect_read(c);
}

TEST(TableRows, TextInOtherEncodingsIsDecodedAndSaidSo) {
  // Widens each byte to a 16-bit unit by putting a zero byte after it (little-endian) or before it
  // (big-endian). That makes UTF-16 of ASCII text only, which is why the table with an o-umlaut is
  // not passed through it.
  auto utf16 = [](const std::string& ascii, bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : ascii) {
      // The braces build a string of exactly two characters, so the NUL is kept.
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  const std::string table = "sample,age,err\nK\xC3\xB6ln,3,1\n";
  const std::string ascii = "sample,age,err\nA,3,1\nA,4,1\n";
  // The names come out as UTF-8 whatever the input: the single Latin-1 byte F6 becomes C3 B6, the
  // same name the UTF-8 table gives. That last case lists no note, as nothing was converted.
  const RowCase cases[] = {
      {"UTF-16 little-endian without a mark",
       utf16(ascii, true, false),
       {{"A", {3, 4}, {1, 1}, 0}},
       {"t.csv: UTF-16 text (little-endian, without a byte-order mark), "
        "read as such"}},
      {"UTF-16 big-endian without a mark",
       utf16(ascii, false, false),
       {{"A", {3, 4}, {1, 1}, 0}},
       {"t.csv: UTF-16 text (big-endian, without a byte-order mark), read "
        "as such"}},
      {"UTF-16 with its mark",
       utf16(ascii, true, true),
       {{"A", {3, 4}, {1, 1}, 0}},
       {"t.csv: UTF-16 text (little-endian), read as such"}},
      {"Latin-1",
       "sample,age,err\nK\xF6ln,3,1\n",
       {{"K\xC3\xB6ln", {3}, {1}, 0}},
       {"t.csv: not UTF-8 text: read as Latin-1 (Windows-1252), as "
        "spreadsheets on Windows save CSV"}},
      {"UTF-8 as it stands", table, {{"K\xC3\xB6ln", {3}, {1}, 0}}, {}},
  };
  for (const RowCase& c : cases) expect_read(c);
  try {
    // Zero bytes alone must not pass for UTF-16 without a mark, although half the bytes of the
    // ASCII tables above are zero as well.
    samples::read_table("z.csv", std::string(4096, '\0'), {});
    ADD_FAILURE() << "NUL bytes were read as a table";
  } catch (const suite::Error& e) {
    EXPECT_STREQ(e.what(),
                 "z.csv holds NUL bytes where a table has text: it is not a "
                 "text table (save the sheet as CSV)");
  }
}

// sigmas_said gives 2 or 1 for a header that states it, kConfidence95 for a 95 % interval and 0
// where nothing is said. The 2 of "206Pb/238U age" and "232Th ppm" belongs to an isotope and must
// not count, while the 2SE at the end of a longer name must.
TEST(TableRows, TwoSigmaIsFoundInEveryCommonSpelling) {
  struct Said {
    const char* header;
    int sigmas;
  };
  const Said cases[] = {
      {"err (2s)", 2},
      {"Err(2s)", 2},
      {"BestAge err (2σ)", 2},
      {"Abs err (2σ)", 2},
      {"err [2s]", 2},
      {"Err (2σ, Ma)", 2},
      {"±2σ", 2},
      {"2 s.d.", 2},
      {"2SE", 2},
      {"Final Age206_238_Int2SE", 2},
      {"uncert 2s", 2},
      {"2 sigma", 2},
      {"err (1s)", 1},
      {"±1σ", 1},
      {"1 s.e.", 1},
      {"err", 0},
      {"Pb206_U238_2s", 2},
      {"206Pb/238U age", 0},
      {"232Th ppm", 0},
      {"95% conf", samples::kConfidence95},
      {"±95% CI", samples::kConfidence95},
  };
  for (const Said& c : cases) {
    EXPECT_EQ(samples::sigmas_said(c.header), c.sigmas) << c.header;
  }
  // Read from a header, each spelling halves the errors, and none is taken
  // for a percentage.
  for (const char* header : {"err (2s)", "Abs err (2σ)", "Err (2σ, Ma)", "±2σ",
                             "2 s.d.", "95% conf", "err [2s]"}) {
    // The spelling becomes the error column's header, so the whole path from header to stored
    // error is run. The error 4 must become exactly 2, also for "95% conf", which is halved like 2
    // sigma and not divided by 1.96.
    std::string text = std::string("sample,age,") + header + "\nA,100,4\n";
    samples::TableRead read = samples::read_table("t.csv", text, {});
    ASSERT_EQ(read.samples.size(), 1u) << header;
    // The braces make a vector of one element, 2; parentheses would make two zeros.
    EXPECT_EQ(read.samples[0].error, std::vector<float>{2}) << header;
  }
}

TEST(TableRows, SampleFilesHoldTheGrainNamesAndValuesAlone) {
  samples::TableRead read = samples::read_table(
      "t.csv", "Sample,Analysis_ID,Age,Err\nA,Z 01,412.3,6.1\nA,,5,1\n", {});
  ASSERT_EQ(read.samples.size(), 1u);
  // The name comes last and may hold a space, as "Z 01" does. The grain with a blank name ends
  // after its error, with no trailing space.
  EXPECT_EQ(samples::sample_file_text(read.samples[0]),
            "412.3 6.1 Z 01\n5 1\n");
  TableOptions values;
  // With this set, a table of bare values is read without an error option. The file then opens
  // with the line "values-only" and holds one number a line; B's blank cell leaves no line.
  values.values_only = true;
  read = samples::read_table("iso.csv", "A,B\n10,20\n30,\n", values);
  ASSERT_EQ(read.samples.size(), 2u);
  EXPECT_EQ(samples::sample_file_text(read.samples[0]),
            "values-only\n10\n30\n");
  EXPECT_EQ(samples::sample_file_text(read.samples[1]), "values-only\n20\n");
}

// The whole message is compared, path included. /dev/zero never comes to an end, so a reader that
// first took in the whole file would not return; the NUL bytes have to be noticed after a bounded
// amount of it.
TEST(TableRows, AFolderOrABinaryFileIsRefusedBeforeItIsRead) {
  test_support::ScratchFolder folder;
  folder.make_folder("tables");
  struct Refusal {
    std::string path, message;
  };
  const Refusal cases[] = {
      {folder.file("tables"),
       folder.file("tables") +
           " is a folder, not a table: name the CSV files in it"},
      {"/dev/zero",
       "/dev/zero holds NUL bytes where a table has text: it is not a text "
       "table (save the sheet as CSV)"},
  };
  for (const Refusal& c : cases) {
    try {
      samples::read_table_file(c.path, {});
      ADD_FAILURE() << c.path << " was read";
    } catch (const suite::Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
