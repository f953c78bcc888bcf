// Free-form input statements against prepared files: separators, nulls,
// slashes, repeat counts, record ends and the end of the file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "record_io.h"
#include "textio/unit_file.h"

namespace {

using testing_io::UnitFile;

// No input in these tests reads as -777, so finding it shows that the reader stored nothing there.
constexpr float kUntouched = -777.0f;  // what a null item keeps

// expected must not be longer than items, because the checking loop indexes the values read by its
// length.
struct StatementCase {
  const char* name;
  std::string content;
  int items;
  std::vector<float> expected;  // untouched for a null
};

// Reads one item or two: a count other than 1 passes two addresses, so items must be at least 1
// and anything past the second stays untouched. The final true asks for the end of the file as a
// status instead of ending the run.
std::vector<float> read_items(int32_t unit, int items, int* status = nullptr) {
  std::vector<float> got(static_cast<size_t>(items), kUntouched);
  int result = items == 1 ? rio::read_free_form(unit, {&got[0]}, true)
                          : rio::read_free_form(unit, {&got[0], &got[1]}, true);
  if (status != nullptr) *status = result;
  return got;
}

// A statement takes values across records until its items are filled or a slash ends it. In
// "1.5,,0.2" the second item is the empty place between the commas, so 0.2 is never reached. "1,5
// 0,2" gives 1 and 5 because a comma separates and is no decimal point. "1.5-1" reads as 1.5e-1,
// which is 0.15.
TEST(FreeInput, StatementsMeetTypicalRecords) {
  const StatementCase cases[] = {
      {"blank separated", "1.5 0.2\n", 2, {1.5f, 0.2f}},
      {"rest of record discarded", "1.5 0.2 2.0 0.3\n", 2, {1.5f, 0.2f}},
      {"value per line", "1.5\n0.2\n", 2, {1.5f, 0.2f}},
      {"comma", "1.5,0.2\n", 2, {1.5f, 0.2f}},
      {"comma between blanks", "1.5 , 0.2\n", 2, {1.5f, 0.2f}},
      {"tab", "1.5\t0.2\n", 2, {1.5f, 0.2f}},
      {"empty place between commas", "1.5,,0.2\n", 2, {1.5f, kUntouched}},
      {"leading comma", ",0.2\n", 2, {kUntouched, 0.2f}},
      {"slash after a value", "1.5 /\n", 2, {1.5f, kUntouched}},
      {"slash alone", "/\n", 2, {kUntouched, kUntouched}},
      {"repeat count", "2*0.5\n", 2, {0.5f, 0.5f}},
      {"repeated value on the next record", "2*\n0.5\n", 2, {0.5f, 0.5f}},
      {"repeated null", "2*,\n", 2, {kUntouched, kUntouched}},
      {"repeated slash", "2*/\n", 2, {kUntouched, kUntouched}},
      {"comma on its own record separates", "1.5\n,\n0.2\n", 2, {1.5f, 0.2f}},
      {"second comma record is a null", "1.5\n,\n,\n", 2, {1.5f, kUntouched}},
      {"one item of two", "3 7\n", 1, {3.0f}},
      {"blank lines passed over", "\n   \n\t\n1.5\n\n0.2\n", 2, {1.5f, 0.2f}},
      {"CR LF line ends", "1.5\r\n0.2\r\n", 2, {1.5f, 0.2f}},
      {"lone CR ends its record", "1.\r5 0.2\n", 2, {1.0f, 5.0f}},
      {"decimal commas", "1,5 0,2\n", 2, {1.0f, 5.0f}},
      {"sign inside a value starts its exponent",
       "1.5-1 2e-1\n",
       2,
       {0.15f, 0.2f}},
      {"text after the error never looked at",
       "1.5 0.2 first run\n",
       2,
       {1.5f, 0.2f}},
      {"last line without line end is read", "1.5 0.2", 2, {1.5f, 0.2f}},
      {"repeat count of one", "1*4 5\n", 2, {4.0f, 5.0f}},
  };
  for (const StatementCase& c : cases) {
    UnitFile file(c.content);
    int status = -1;
    std::vector<float> got = read_items(file.unit(), c.items, &status);
    EXPECT_EQ(status, rio::kReadOk) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // Compared as bits, so the result must be the exact float, and a zero of the wrong sign
      // would fail as well.
      EXPECT_EQ(std::bit_cast<uint32_t>(got[i]),
                std::bit_cast<uint32_t>(c.expected[i]))
          << c.name << ", item " << i << ": " << got[i];
    }
  }
}

TEST(FreeInput, NotANumberWordsAndTheSlashOfNA) {
  {
    UnitFile file("NaN NaN\n");
    std::vector<float> got = read_items(file.unit(), 2);
    // A NaN is unequal even to itself, so isnan is used instead of an equality check.
    EXPECT_TRUE(std::isnan(got[0]) && std::isnan(got[1]));
  }
  {
    UnitFile file("n/a 0.1\n");
    std::vector<float> got = read_items(file.unit(), 2);
    // The text before the slash yields a NaN, checked by its exact bits. The slash then ends the
    // statement, so 0.1 is not read and the second item keeps its value.
    EXPECT_EQ(std::bit_cast<uint32_t>(got[0]), 0x7FFFFFFFu);
    EXPECT_EQ(got[1], kUntouched);
  }
}

// The first statement leaves 3 and 4 unread, and the second must not see them. The third finds no
// record left and reports the end of the file.
TEST(FreeInput, EachStatementStartsOnANewRecord) {
  UnitFile file("1 2 3 4\n5 6\n");
  std::vector<float> first = read_items(file.unit(), 2);
  std::vector<float> second = read_items(file.unit(), 2);
  EXPECT_EQ(first, (std::vector<float>{1, 2}));
  EXPECT_EQ(second, (std::vector<float>{5, 6}));
  int status = -1;
  read_items(file.unit(), 2, &status);
  EXPECT_EQ(status, rio::kReadEndOfFile);
}

TEST(FreeInput, EndOfFileSignal) {
  {
    UnitFile file("");
    int status = -1;
    std::vector<float> got = read_items(file.unit(), 2, &status);
    EXPECT_EQ(status, rio::kReadEndOfFile);
    EXPECT_EQ(got[0], kUntouched);
  }
  {
    // A lone value is stored, then the statement meets the end.
    UnitFile file("1 1\n2.5\n");
    // Uses up the first record, so the next statement starts at 2.5 and looks for its second item
    // beyond the last line.
    read_items(file.unit(), 2);
    int status = -1;
    std::vector<float> got = read_items(file.unit(), 2, &status);
    EXPECT_EQ(status, rio::kReadEndOfFile);
    EXPECT_EQ(got[0], 2.5f);
    EXPECT_EQ(got[1], kUntouched);
    // Every later read meets the end at once.
    read_items(file.unit(), 2, &status);
    EXPECT_EQ(status, rio::kReadEndOfFile);
  }
}

// The values stand behind 100000 blanks, so a reader with a smaller fixed buffer would miss them.
TEST(FreeInput, RecordsHaveNoLengthLimit) {
  std::string line(100000, ' ');
  line += "7 8\n";
  UnitFile file(line);
  EXPECT_EQ(read_items(file.unit(), 2), (std::vector<float>{7, 8}));
}

using FreeInputDeath = ::testing::Test;

// "1.5 0.2x" fails because the x touches the second value, whereas "1.5 0.2 first run" passes
// above: there a blank has already ended it. In "1.5-0.2" the minus starts an exponent, which
// cannot hold a decimal point.
TEST(FreeInputDeath, BadTextsEndTheRunWithTheNumericReport) {
  const char* const bad[] = {"age err\n", "name err\n", "# data\n", "! data\n",
                             "1.5-0.2 1\n", "x*3 1\n", "1.5 0.2x\n",
                             // After a comma that separates a value ending its
                             // record, the next character starts a value text.
                             "1.5\n,/\n2 3\n"};
  for (const char* content : bad) {
    // read_items asks for the end-of-file status, yet bad text still ends the run: that request
    // covers the end of the file only.
    EXPECT_EXIT(
        {
          UnitFile file(content);
          read_items(file.unit(), 2);
        },
        ::testing::ExitedWithCode(255),
        "^\\? QORVATH Runtime Error:\n\\? Illegal character in numeric input\n"
        "\\? READ\\(UNIT=31,\\.\\.\\.\n$")
        << content;
  }
}

// Both blank lines are passed over in search of a value, and then the file ends. With false as the
// last argument this is fatal, where read_items would get kReadEndOfFile back.
TEST(FreeInputDeath, EndOfFileWithoutTheSignalIsReported) {
  EXPECT_EXIT(
      {
        UnitFile file("\n\n");
        float v = 0;
        rio::read_free_form(31, {&v}, false);
      },
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Attempt to read past end of file\n"
      "\\? READ\\(UNIT=31,\\.\\.\\.\n$");
}

}  // namespace
