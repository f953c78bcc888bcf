// The companions' way into the tool's sample reader: the floats a profile is
// made of, and a failure that leaves the reader ready for the next file.
#include "samples/sample_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_io.h"
#include "scratch_folder.h"
#include "suite/input_limits.h"

namespace {

TEST(SampleFile, GivesThePairsTheToolReads) {
  test_support::ScratchFolder folder;
  folder.write("s", "10.0 2.0\n12.5,1.5\n\n1.25E1\n125-2\n7\n");
  samples::SamplePairs pairs = samples::read_sample_file(folder.file("s"));
  // The lone 7 at the end makes no pair.
  ASSERT_EQ(pairs.value.size(), 3u);
  EXPECT_EQ(pairs.value[1], 12.5f);
  EXPECT_EQ(pairs.error[1], 1.5f);
  EXPECT_EQ(pairs.value[2], 12.5f);
  EXPECT_EQ(pairs.error[2], 1.25f);
  // Each pair's line is its error's: the blank line counts, the split pair
  // is at its second line.
  EXPECT_EQ(pairs.line, (std::vector<int64_t>{1, 2, 5}));
}

TEST(SampleFile, AFailureNamesFileLineAndFindingAndLeavesTheUnitFree) {
  test_support::ScratchFolder folder;
  folder.write("bad", "Age,Err\n1 2\n");
  folder.write("good", "1 2\n");
  try {
    samples::read_sample_file(folder.file("bad"));
    ADD_FAILURE() << "a header row was read";
  } catch (const samples::SampleReadError& failure) {
    EXPECT_EQ(failure.file(), folder.file("bad"));
    EXPECT_EQ(failure.line(), 1);
    EXPECT_EQ(failure.finding(), "Illegal character in numeric input");
    EXPECT_EQ(std::string(failure.what()),
              folder.file("bad") + ":1: Illegal character in numeric input");
  }
  samples::SamplePairs pairs = samples::read_sample_file(folder.file("good"));
  ASSERT_EQ(pairs.value.size(), 1u);
  EXPECT_EQ(pairs.error[0], 2.0f);
}

TEST(SampleFile, AMissingFileIsAFailureOfLineZero) {
  test_support::ScratchFolder folder;
  try {
    samples::read_sample_file(folder.file("absent"));
    ADD_FAILURE() << "a missing file was read";
  } catch (const samples::SampleReadError& failure) {
    EXPECT_EQ(failure.line(), 0);
    EXPECT_EQ(std::string(failure.what()).rfind("cannot read ", 0), 0u);
  }
}

// The companions read no line longer than 1 MB, tabs expanded: a file
// that never ends a line (/dev/zero) fails at its first, once that much
// is read, and the reader is then ready for the next file.
TEST(SampleFile, ALineLongerThanTheBoundIsAFailureOfItsLine) {
  test_support::ScratchFolder folder;
  const std::string longest = "1 2" + std::string(suite::kLongestLine - 3, ' ');
  folder.write("longest", longest + "\n" + longest + "\n");
  folder.write("longer", longest + "\n" + longest + " \n3 4\n");
  folder.write("tabbed",
               "1 2\n" + std::string(suite::kLongestLine / 8, '\t') + "3 4\n");
  EXPECT_EQ(samples::read_sample_file(folder.file("longest")).value.size(), 2u);
  const struct {
    std::string file;
    int64_t line;
  } cases[] = {
      {folder.file("longer"), 2}, {folder.file("tabbed"), 2}, {"/dev/zero", 1}};
  for (const auto& c : cases) {
    try {
      samples::read_sample_file(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const samples::SampleReadError& failure) {
      EXPECT_EQ(failure.line(), c.line) << c.file;
      EXPECT_EQ(failure.finding(), "line longer than 1 MB") << c.file;
    }
  }
  EXPECT_EQ(samples::read_sample_file(folder.file("longest")).value.size(), 2u);
}

}  // namespace
