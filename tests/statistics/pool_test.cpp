// pdstats pool: one sample of several samples' grains, each named after its
// sample, written whole and never over an input or an existing file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "samples/sample_file.h"
#include "scratch_folder.h"
#include "shell_run.h"

namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

using stats_test::pdstats;

// A and B are the good inputs; values and bad exist to be refused. The texts are compared byte for
// byte further down (B again after each refused run), so a change here has to be made in those
// expectations too.
void write_samples(const ScratchFolder& folder) {
  folder.write("A", "412.3 6.1 Z01\n300 5 Z02\n");
  // A pair without a name is named by its line; the blank line counts.
  folder.write("B", "1.25d2 3 x7\n\n0.1 1e-2\n");
  folder.write("values", "values-only\n412.3\n");
  folder.write("bad", "Age Err\n1 2\n");
}

TEST(Pool, OneSampleOfEveryGrainNamedAfterItsSample) {
  ScratchFolder folder;
  write_samples(folder);
  folder.make_folder("sub");
  folder.write("sub/A", "7 1\n");
  RunResult r = pdstats(folder, {"pool", "A", "B", "sub/A", "-o", "group"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Two samples called A are told apart by their folders, as every table
  // of the suite tells them.
  EXPECT_EQ(folder.read("group"),
            "412.3 6.1 A:Z01\n300 5 A:Z02\n125 3 B:x7\n0.1 0.01 B:3\n"
            "7 1 sub/A:1\n");
  // The named column counts names typed in the sample, not those given by line: B has two pairs
  // but one name, x7, although its 0.1 pair leaves as B:3.
  EXPECT_EQ(r.out,
            "sample,file,pairs,named\nA,A,2,2\nB,B,2,1\nsub/A,sub/A,1,0\n");

  // The very floats of the samples, and nothing for check to flag.
  samples::SamplePairs group = samples::read_sample_file(folder.file("group"));
  EXPECT_EQ(group.value, (std::vector<float>{412.3f, 300, 125, 0.1f, 7}));
  EXPECT_EQ(group.error, (std::vector<float>{6.1f, 5, 3, 1e-2f, 1}));
  // Without --no-sample-size check adds a line on what a sample of this size can miss, and the
  // exact comparison below would fail.
  RunResult check = pdstats(folder, {"check", "--no-sample-size", "group"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out,
            "group: 5 pairs (5 named); values 0.1 to 412.3; errors 0.01 to "
            "6.1\n");
}

// Each case must end in status 1 with its whole message on stderr and nothing on stdout, leave old
// and B unchanged and no group behind.
TEST(Pool, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"over an input",
       {"pool", "A", "B", "-o", "B"},
       "pdstats: will not write the pooled sample over B, one of its inputs: "
       "give another -o\n"},
      {"over an existing file",
       {"pool", "A", "B", "-o", "old"},
       "pdstats: will not write over old, which exists: give --force to "
       "replace it\n"},
      {"as a profile",
       {"pool", "A", "-o", "group.prob"},
       "pdstats: will not write a pooled sample to group.prob: names ending "
       "in .prob are kept for profiles\n"},
      {"without -o",
       {"pool", "A", "B"},
       "pdstats: pool needs -o GROUP, the sample file it writes\n"},
      {"one sample twice",
       {"pool", "A", "A", "-o", "group"},
       "pdstats: A is given twice: its grains would be pooled twice\n"},
      {"a values-only sample",
       {"pool", "A", "values", "-o", "group"},
       "pdstats: values is a values-only sample (one value a line, no "
       "errors): pdprofile needs each value's error; pdstats kde, pdstats mda "
       "(YSG) and the Python package read it; this command needs its "
       "errors\n"},
      {"a sample pdprofile cannot read",
       {"pool", "A", "bad", "-o", "group"},
       "pdstats: sample bad:1: Illegal character in numeric input (pdstats "
       "check bad says more)\n"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so a file left by one run cannot decide the next.
    ScratchFolder folder;
    write_samples(folder);
    // Present in every case, though only the second aims at it, so the content check below has a
    // file to read each time.
    folder.write("old", "1 1\n");
    RunResult r = pdstats(folder, c.args);
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.err, c.err) << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    EXPECT_FALSE(folder.exists("group")) << c.why;
    EXPECT_EQ(folder.read("old"), "1 1\n") << c.why;
    EXPECT_EQ(folder.read("B"), "1.25d2 3 x7\n\n0.1 1e-2\n") << c.why;
  }
}

TEST(Pool, ForceReplacesTheGroupWhole) {
  ScratchFolder folder;
  write_samples(folder);
  // The old pairs match none of A's, so an append or a merge would show in the comparison.
  folder.write("group", "1 1\n2 2\n3 3\n");
  RunResult r = pdstats(folder, {"pool", "--force", "A", "-o", "group"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("group"), "412.3 6.1 A:Z01\n300 5 A:Z02\n");
}

}  // namespace
