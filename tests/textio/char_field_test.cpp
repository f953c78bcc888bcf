// The 30-byte name field: the first bytes of the next record, blank-filled.
#include <gtest/gtest.h>

#include <string>

#include "record_io.h"
#include "textio/unit_file.h"

namespace {

using testing_io::UnitFile;

// Each expected field is padded to exactly 30 bytes: "run1" is followed by the 26 blanks of
// blanks.substr(4). In the tab case "ab" fills columns 0 and 1, six blanks lead to column 8, and
// "c" leaves 21 blanks to add.
TEST(CharacterField, TakesTheFirstThirtyBytesOfEachRecord) {
  struct Case {
    const char* name;
    std::string line;
    std::string field;
  };
  const std::string blanks(30, ' ');
  const Case cases[] = {
      {"short name", "run1\n", "run1" + blanks.substr(4)},
      {"empty line", "\n", blanks},
      {"exactly thirty", std::string(30, 'a') + "\n", std::string(30, 'a')},
      {"longer line cut", std::string(30, 'b') + "0123456789\n",
       std::string(30, 'b')},
      {"leading blanks stay", "  stop\n", "  stop" + blanks.substr(6)},
      {"nothing is a separator", "a,b/c*d 'x'\n",
       "a,b/c*d 'x'" + blanks.substr(11)},
      {"tab to the next stop of eight", "ab\tc\n",
       "ab      c" + blanks.substr(9)},
      {"CR LF", "run1\r\n", "run1" + blanks.substr(4)},
      {"bytes above 127 cut at byte 30", std::string(29, 'c') + "\xc3\xa9\n",
       std::string(29, 'c') + "\xc3"},
      {"last line without line end", "tail", "tail" + blanks.substr(4)},
  };
  for (const Case& c : cases) {
    UnitFile file(c.line);
    // The field has no terminating null, so the string is built with an explicit length.
    char field[30];
    rio::read_character_field(file.unit(), field, 30);
    EXPECT_EQ(std::string(field, 30), c.field) << c.name;
  }
}

// Ten x's are left over after the first read; were they kept, the second would return them instead
// of the next record.
TEST(CharacterField, RestOfALongLineIsDiscarded) {
  UnitFile file(std::string(40, 'x') + "\nsecond\n");
  char field[30];
  rio::read_character_field(file.unit(), field, 30);
  rio::read_character_field(file.unit(), field, 30);
  EXPECT_EQ(std::string(field, 6), "second");
}

// The file is opened inside the statement that runs in the death test's child process. The pattern
// is anchored at both ends, so standard error must hold the report and nothing else.
TEST(CharacterFieldDeath, EndOfFileIsAlwaysReported) {
  EXPECT_EXIT(
      {
        UnitFile file("");
        char field[30];
        rio::read_character_field(file.unit(), field, 30);
      },
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Attempt to read past end of file\n"
      "\\? READ\\(UNIT=31,\\.\\.\\.\n$");
}

}  // namespace
