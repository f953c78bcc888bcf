// Record ends and where reading left off, and failures thrown to a checker:
// line numbers, the record's text, the column of the offending value, and a
// run that goes on after a failure.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record_io.h"
#include "textio/unit_file.h"

namespace {

using testing_io::UnitFile;

// One statement of two items and the place it left.
struct Step {
  float value;
  float error;
  int64_t line;
  std::string text;
};

// Reads pairs until the end, noting each statement's items and place; the
// last step is the statement that met the end.
std::vector<Step> read_to_the_end(const std::string& content) {
  UnitFile file(content);
  std::vector<Step> steps;
  int status = rio::kReadOk;
  while (status == rio::kReadOk) {
    float value = 0.0f;
    float error = 0.0f;
    status = rio::read_free_form(file.unit(), {&value, &error}, true);
    rio::RecordPlace place = rio::last_record_place(file.unit());
    steps.push_back({value, error, place.line, place.text});
  }
  return steps;
}

TEST(RecordPlace, CountsEveryRecordEndAndKeepsTheLastRecordRead) {
  struct Place {
    int64_t line;
    std::string text;
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<Place>
        expected;  // the last one after the statement that met the end
  };
  const Case cases[] = {
      {"LF", "1 2\n3 4\n", {{1, "1 2"}, {2, "3 4"}, {2, "3 4"}}},
      {"CR LF", "1 2\r\n3 4\r\n", {{1, "1 2"}, {2, "3 4"}, {2, "3 4"}}},
      {"blank lines count",
       "\n1 2\n\n\n3 4\n",
       {{2, "1 2"}, {5, "3 4"}, {5, "3 4"}}},
      {"blank lines before the end", "1 2\n\n\n", {{1, "1 2"}, {3, ""}}},
      {"a pair split over two lines",
       "1\n2\n3 4\n",
       {{2, "2"}, {3, "3 4"}, {3, "3 4"}}},
      {"last line without a line end",
       "1 2\n3 4",
       {{1, "1 2"}, {2, "3 4"}, {2, "3 4"}}},
      {"tabs expanded as read", "1\t2\n", {{1, "1       2"}, {1, "1       2"}}},
      {"empty file", "", {{0, ""}}},
  };
  for (const Case& c : cases) {
    std::vector<Step> got = read_to_the_end(c.content);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.expected[i].line)
          << c.name << ", statement " << i;
      EXPECT_EQ(got[i].text, c.expected[i].text)
          << c.name << ", statement " << i;
    }
  }
}

TEST(LineEnds, LfCrLfAndALoneCrEachEndOneRecord) {
  struct Pair {
    float value;
    float error;
    int64_t line;
  };
  // A CR as the last byte of the first 8192-byte block, its LF the first of
  // the next read.
  const std::string split_at_block = std::string(8188, ' ') + "1 2\r\n3 4\n";
  struct Case {
    const char* name;
    std::string content;
    std::vector<Pair> expected;
  };
  const Case cases[] = {
      {"LF", "1 2\n3 4\n", {{1, 2, 1}, {3, 4, 2}}},
      {"CR LF", "1 2\r\n3 4\r\n", {{1, 2, 1}, {3, 4, 2}}},
      {"CR alone", "1 2\r3 4\r", {{1, 2, 1}, {3, 4, 2}}},
      {"CR alone, last line without one", "1 2\r3 4", {{1, 2, 1}, {3, 4, 2}}},
      {"all three in one file",
       "1 2\r3 4\n5 6\r\n7 8",
       {{1, 2, 1}, {3, 4, 2}, {5, 6, 3}, {7, 8, 4}}},
      {"spreadsheet export",
       "1045,13\r998,12\r1210,20\r",
       {{1045, 13, 1}, {998, 12, 2}, {1210, 20, 3}}},
      {"lone CR inside an LF line", "1\r2\n3 4\n", {{1, 2, 2}, {3, 4, 3}}},
      {"CR then CR LF is two ends", "1 2\r\r\n3 4\n", {{1, 2, 1}, {3, 4, 3}}},
      {"LF then CR is two ends", "1 2\n\r3 4\n", {{1, 2, 1}, {3, 4, 3}}},
      {"CR LF across two reads", split_at_block, {{1, 2, 1}, {3, 4, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<Step> got = read_to_the_end(c.content);
    ASSERT_EQ(got.size(), c.expected.size() + 1) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(got[i].value, c.expected[i].value) << c.name << ", pair " << i;
      EXPECT_EQ(got[i].error, c.expected[i].error) << c.name << ", pair " << i;
      EXPECT_EQ(got[i].line, c.expected[i].line) << c.name << ", pair " << i;
    }
  }
}

TEST(RecordPlace, UnitWithoutConnectionHasNoPlace) {
  rio::RecordPlace place = rio::last_record_place(77);
  EXPECT_EQ(place.line, 0);
  EXPECT_TRUE(place.text.empty());
}

// Failures are thrown for the length of one test.
class ThrownFailures : public ::testing::Test {
 protected:
  void SetUp() override { rio::set_failures_throw(true); }
  void TearDown() override { rio::set_failures_throw(false); }
};

// The failure of reading every pair of a file, or nothing when it reads.
std::optional<rio::ReadFailure> failure_reading(int32_t unit,
                                                bool want_end_signal) {
  float value = 0.0f;
  float error = 0.0f;
  try {
    while (rio::read_free_form(unit, {&value, &error}, want_end_signal) ==
           rio::kReadOk) {
    }
  } catch (const rio::ReadFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST_F(ThrownFailures, NameTheRecordLineAndColumnOfTheValue) {
  struct Case {
    const char* name;
    std::string content;
    bool want_end_signal;
    std::string message;
    int64_t line;
    int32_t column;
    std::string record;
  };
  const std::string numeric = "Illegal character in numeric input";
  const Case cases[] = {
      {"header row", "Age,Err\n10 1\n", true, numeric, 1, 1, "Age,Err"},
      {"plus-minus sign",
       "10 1\n20 \xC2\xB1"
       "2\n",
       true, numeric, 2, 4,
       "20 \xC2\xB1"
       "2"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "10 1\n",
       true, numeric, 1, 1,
       "\xEF\xBB\xBF"
       "10 1"},
      {"after blank lines", "\n\n5 x1\n", true, numeric, 3, 3, "5 x1"},
      {"second half of a split pair", "1 2\n3\n\n  x\n", true, numeric, 4, 3,
       "  x"},
      {"repeat count", "1 2\na*3\n", true, numeric, 2, 1, "a*3"},
      {"end of file without the signal", "1 2\n", false,
       "Attempt to read past end of file", 0, 0, ""},
  };
  for (const Case& c : cases) {
    UnitFile file(c.content);
    std::optional<rio::ReadFailure> failure =
        failure_reading(file.unit(), c.want_end_signal);
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_EQ(failure->message, c.message) << c.name;
    EXPECT_STREQ(failure->what(), c.message.c_str()) << c.name;
    EXPECT_EQ(failure->line, c.line) << c.name;
    EXPECT_EQ(failure->column, c.column) << c.name;
    EXPECT_EQ(failure->record, c.record) << c.name;
  }
}

TEST_F(ThrownFailures, OpeningAMissingFileNamesNoRecord) {
  try {
    rio::open_unit(32, "/nonexistent-folder/sample", "OLD");
    FAIL() << "the open did not fail";
  } catch (const rio::ReadFailure& failure) {
    EXPECT_EQ(failure.message, "No such file or directory");
    EXPECT_EQ(failure.line, 0);
    EXPECT_EQ(failure.column, 0);
  }
}

void expect_next_pair(int32_t unit, float value, float error) {
  float got_value = 0.0f;
  float got_error = 0.0f;
  EXPECT_EQ(rio::read_free_form(unit, {&got_value, &got_error}, true),
            rio::kReadOk);
  EXPECT_EQ(got_value, value);
  EXPECT_EQ(got_error, error);
}

TEST_F(ThrownFailures, LeaveTheRunReadyForTheNextFile) {
  // The caller's rounding comes back even from a failed statement.
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  ::testing::internal::CaptureStderr();
  {
    UnitFile bad("1 2\nAge Err\n3 4\n");
    std::optional<rio::ReadFailure> failure = failure_reading(bad.unit(), true);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The failing statement is finished: its record is the unit's place and a
    // later statement starts on the next record.
    rio::RecordPlace place = rio::last_record_place(bad.unit());
    EXPECT_EQ(place.line, 2);
    EXPECT_EQ(place.text, "Age Err");
    expect_next_pair(bad.unit(), 3.0f, 4.0f);
  }
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The same unit, closed by the file above, reads the next file from its
  // start.
  UnitFile good("5 6\n");
  expect_next_pair(good.unit(), 5.0f, 6.0f);
  EXPECT_EQ(rio::last_record_place(good.unit()).line, 1);
}

}  // namespace
