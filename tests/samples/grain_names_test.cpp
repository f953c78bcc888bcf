// Grain names after a pair, and values-only samples, through the suite's
// one sample reader: the floats stay pdprofile's, the names ride along.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/record_fields.h"
#include "samples/sample_file.h"
#include "samples/table_import.h"
#include "scratch_folder.h"

namespace {

using samples::GrainNames;
using samples::SampleKinds;

// The asked count of plain numbers is taken from the front of the record, and the rest, trimmed,
// is the name unless it begins with a number of its own.
TEST(GrainName, TheRestAfterAPlainPair) {
  struct Case {
    const char* record;
    int numbers;
    const char* name;
  };
  // Blanks, tabs or one comma part the fields, and a comma further on belongs to the name. 125-2
  // is a plain number too, with an exponent that has no letter: 1.25.
  const Case cases[] = {
      {"412.3 6.1 Z01", 2, "Z01"},
      {"  412.3\t6.1\tZ01  ", 2, "Z01"},
      {"412.3,6.1,Z01", 2, "Z01"},
      {"412.3 6.1 , Zircon 01, rim 2 ", 2, "Zircon 01, rim 2"},
      {"1.25d1 125-2 Z01", 2, "Z01"},
      {"412.3 6.1 Z01 17", 2, "Z01 17"},
      {"412.3 6.1", 2, ""},
      {"412.3 6.1   \r", 2, ""},
      // A number after the pair may be a second pair, or the pair a grain
      // number's: no name.
      {"412.3 6.1 17", 2, ""},
      {"412.3 6.1 420 5", 2, ""},
      {"1 412.3 6.1", 2, ""},
      {"412.3 6.1 17b", 2, "17b"},
      // A repeat count, a null or a slash before the error: not plain.
      {"2*5 Z01", 2, ""},
      {",6.1 Z01", 2, ""},
      {"412.3,,Z01", 2, ""},
      {"412.3 / Z01", 2, ""},
      {"Z01 412.3 6.1", 2, ""},
      {"", 2, ""},
      // A values-only sample's line: one number, then the name.
      {"412.3 Z01", 1, "Z01"},
      {"412.3", 1, ""},
      {"412.3 6.1", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(samples::grain_name(c.record, c.numbers), c.name)
        << '"' << c.record << '"';
  }
}

TEST(GrainName, NamesComeWithTheFloatsOfTheSameFileWithoutThem) {
  test_support::ScratchFolder folder;
  folder.write("bare", "412.3 6.1\n300 5\n7.5 1\n2*4\n1 2\n");
  folder.write("named",
               "412.3 6.1 Z01\n300 5\n7.5\n1 Z03\n2*4 Z04\n1 2 Zircon 5\n");
  samples::SamplePairs bare = samples::read_sample_file(
      folder.file("bare"), SampleKinds::Pairs, GrainNames::Kept);
  samples::SamplePairs named = samples::read_sample_file(
      folder.file("named"), SampleKinds::Pairs, GrainNames::Kept);
  EXPECT_EQ(named.value, bare.value);
  EXPECT_EQ(named.error, bare.error);
  // The split pair and the repeat count carry no name; the pair without
  // one has an empty one.
  EXPECT_EQ(named.label,
            (std::vector<std::string>{"Z01", "", "", "", "Zircon 5"}));
  EXPECT_EQ(named.line, (std::vector<int64_t>{1, 2, 4, 5, 6}));
  EXPECT_TRUE(named.labelled());
  // A file with no name at all gets no label list, not five empty strings, even when names are
  // asked for.
  EXPECT_FALSE(bare.labelled());
  EXPECT_TRUE(bare.label.empty());
}

TEST(GrainName, WrittenAfterTheErrorAndReadBack) {
  test_support::ScratchFolder folder;
  samples::TableSample s;
  s.value = {412.3f, 300.0f, 1e-3f};
  s.error = {6.1f, 5.0f, 2.5f};
  for (std::string_view name : {"Z01", ""}) s.add_grain(name);
  // The NUL is added as a character because a literal would end there. Line feed, carriage return
  // and NUL each come out as an underscore, so the name stays on its record's line.
  s.add_grain(std::string("a\nb\rc") + '\0');
  std::string text = samples::sample_file_text(s);
  EXPECT_EQ(text, std::string("412.3 6.1 Z01\n300 5\n0.001 2.5 a_b_c_\n"));
  folder.write("s", text);
  samples::SamplePairs back = samples::read_sample_file(
      folder.file("s"), SampleKinds::Pairs, GrainNames::Kept);
  // The floats are compared exactly: the short text written, such as 412.3 or 0.001, has to read
  // back as the same float.
  EXPECT_EQ(back.value, s.value);
  EXPECT_EQ(back.error, s.error);
  EXPECT_EQ(back.label, (std::vector<std::string>{"Z01", "", "a_b_c_"}));
  // Names cost a string a grain: only a reader that asks keeps them.
  EXPECT_TRUE(samples::read_sample_file(folder.file("s")).label.empty());
}

TEST(GrainName, ANameThatReadsAsANumberIsWrittenAfterAHash) {
  test_support::ScratchFolder folder;
  samples::TableSample s;
  s.value = {412.3f, 300.0f, 250.0f};
  s.error = {6.1f, 5.0f, 2.5f};
  // 17 and -3.5e1 would be taken for a third number and so for no name; 3.5a is no number and goes
  // out as it is.
  for (std::string_view name : {"17", "-3.5e1", "3.5a"}) s.add_grain(name);
  std::string text = samples::sample_file_text(s);
  EXPECT_EQ(text, "412.3 6.1 #17\n300 5 #-3.5e1\n250 2.5 3.5a\n");
  // Whatever the readers would not give back as it stands follows a "#".
  const char* const kNames[] = {"e", "-", ".", "+-", "12/5", "3+/x", ",x"};
  // None of these is a plain number, but each begins with a character that can belong to a number
  // or part two fields.
  for (const char* name : kNames) {
    samples::TableSample one;
    one.value = {100.0f};
    one.error = {5.0f};
    one.add_grain(name);
    folder.write("one", samples::sample_file_text(one));
    samples::SamplePairs read = samples::read_sample_file(
        folder.file("one"), SampleKinds::Pairs, GrainNames::Kept);
    ASSERT_EQ(read.label.size(), 1u) << name;
    // The hash stays in the name when it is read, so such a name does not come back as it was
    // given.
    EXPECT_EQ(read.label[0], std::string("#") + name);
  }
  folder.write("s", text);
  samples::SamplePairs back = samples::read_sample_file(
      folder.file("s"), SampleKinds::Pairs, GrainNames::Kept);
  EXPECT_EQ(back.label, (std::vector<std::string>{"#17", "#-3.5e1", "3.5a"}));
}

TEST(ValuesOnly, WrittenWithTheMarkAndReadBack) {
  test_support::ScratchFolder folder;
  samples::TableSample s;
  s.value = {412.3f, 300.0f};
  // Only names are added and no errors, which makes this a values-only sample. The writer puts the
  // marking line first, and the reader must be told to take values as well as pairs.
  for (std::string_view name : {"Z01", ""}) s.add_grain(name);
  std::string text = samples::sample_file_text(s);
  EXPECT_EQ(text, "values-only\n412.3 Z01\n300\n");
  folder.write("v", text);
  samples::SamplePairs back = samples::read_sample_file(
      folder.file("v"), SampleKinds::PairsOrValues, GrainNames::Kept);
  EXPECT_TRUE(back.values_only);
  EXPECT_EQ(back.value, s.value);
  EXPECT_EQ(back.label, (std::vector<std::string>{"Z01", ""}));
}

TEST(ValuesOnly, ReadWhereTakenRefusedByNameElsewhere) {
  test_support::ScratchFolder folder;
  folder.write("v", "values-only\n412.3 Z01\n\n3d2\n7.5\n");
  folder.write("good", "1 2\n");

  samples::SamplePairs v = samples::read_sample_file(
      folder.file("v"), SampleKinds::PairsOrValues, GrainNames::Kept);
  EXPECT_TRUE(v.values_only);
  EXPECT_EQ(v.value, (std::vector<float>{412.3f, 300.0f, 7.5f}));
  EXPECT_TRUE(v.error.empty());
  // Lines are counted as they stand in the file, the mark as 1 and the blank line as 3, so the
  // values are at 2, 4 and 5. 3d2 is 300, with d as the exponent letter.
  EXPECT_EQ(v.line, (std::vector<int64_t>{2, 4, 5}));
  EXPECT_EQ(v.label, (std::vector<std::string>{"Z01", "", ""}));

  try {
    samples::read_sample_file(folder.file("v"));
    ADD_FAILURE() << "a values-only sample was read as pairs";
  } catch (const samples::SampleReadError& failure) {
    // True when the file was refused for its kind. A bad number in a file that may be values-only
    // leaves it false, as the last test shows.
    EXPECT_TRUE(failure.values_only());
    EXPECT_EQ(failure.line(), 1);
    // pdprofile's own report, and what the file is.
    EXPECT_EQ(failure.finding(), "Illegal character in numeric input");
    EXPECT_NE(std::string(failure.what()).find("a values-only sample"),
              std::string::npos)
        << failure.what();
    // rfind with position 0 tests only the beginning, so the diagnosis may go on after this text.
    EXPECT_EQ(failure.diagnosis().rfind(
                  "\"Illegal character in numeric input\" at column 1 "
                  "(\"values-only\"): a values-only sample (one value a "
                  "line, no errors)",
                  0),
              0u)
        << failure.diagnosis();
  }
  // The reader is free for the next file either way.
  EXPECT_EQ(samples::read_sample_file(folder.file("good")).error,
            (std::vector<float>{2.0f}));
}

TEST(ValuesOnly, OnlyAFirstLineOfThatWordMarksOne) {
  struct Case {
    const char* why;
    std::string text;
    int64_t line;
  };
  const Case cases[] = {
      {"the word after a pair", "1 2\nvalues-only\n3\n", 2},
      {"another word", "values only\n3\n", 1},
      {"the word with more on its line", "values-only 3\n4\n", 1},
  };
  for (const Case& c : cases) {
    test_support::ScratchFolder folder;
    folder.write("s", c.text);
    try {
      samples::read_sample_file(folder.file("s"), SampleKinds::PairsOrValues);
      ADD_FAILURE() << c.why << ": read";
    } catch (const samples::SampleReadError& failure) {
      EXPECT_FALSE(failure.values_only()) << c.why;
      EXPECT_EQ(failure.line(), c.line) << c.why;
      EXPECT_EQ(failure.diagnosis().find("values-only sample"),
                std::string::npos)
          << c.why << ": " << failure.diagnosis();
    }
  }
}

TEST(ValuesOnly, ABadValueIsToldAtItsLine) {
  test_support::ScratchFolder folder;
  folder.write("v", "values-only\n412.3\n4x\n");
  try {
    samples::read_sample_file(folder.file("v"), SampleKinds::PairsOrValues);
    ADD_FAILURE() << "read";
  } catch (const samples::SampleReadError& failure) {
    EXPECT_FALSE(failure.values_only());
    EXPECT_EQ(failure.line(), 3);
    EXPECT_EQ(failure.finding(), "Illegal character in numeric input");
  }
}

}  // namespace
