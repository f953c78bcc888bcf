// The companions' way into the tool's sample reader: the floats a profile is
// made of, and a failure that leaves the reader ready for the next file.
#include <gtest/gtest.h>

#include <string>

#include "record_io.h"
#include "sample.h"
#include "scratch_folder.h"

namespace {

TEST(SampleFile, GivesThePairsTheToolReads) {
  test_support::ScratchFolder folder;
  folder.write("s", "10.0 2.0\n12.5,1.5\n\n1.25E1\n125-2\n7\n");
  app::SamplePairs pairs = app::read_sample_file(folder.file("s"));
  // The lone 7 at the end makes no pair.
  ASSERT_EQ(pairs.value.size(), 3u);
  EXPECT_EQ(pairs.value[1], 12.5f);
  EXPECT_EQ(pairs.error[1], 1.5f);
  EXPECT_EQ(pairs.value[2], 12.5f);
  EXPECT_EQ(pairs.error[2], 1.25f);
}

TEST(SampleFile, AFailureCaughtLeavesTheUnitFreeForTheNextFile) {
  test_support::ScratchFolder folder;
  folder.write("bad", "Age,Err\n1 2\n");
  folder.write("good", "1 2\n");
  rio::set_failures_throw(true);
  try {
    app::read_sample_file(folder.file("bad"));
    ADD_FAILURE() << "a header row was read";
  } catch (const rio::ReadFailure& failure) {
    EXPECT_EQ(failure.line, 1);
  }
  app::SamplePairs pairs = app::read_sample_file(folder.file("good"));
  rio::set_failures_throw(false);
  ASSERT_EQ(pairs.value.size(), 1u);
  EXPECT_EQ(pairs.error[0], 2.0f);
}

}  // namespace
