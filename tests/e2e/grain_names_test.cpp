// Grain names after the pairs leave every profile as it was, in the
// dialogue and in --range; a values-only sample stops both at its first
// line, as the dialogue's reader must.
#include <string>

#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Runs one set of pairs with and without trailing names and expects the same console text and the
// same profile, first in the dialogue and then with --range. A sample without errors must fail in
// both modes, with status 255 in the dialogue and status 1 in the batch run.
const char* const kBare = "412.3 6.1\n300 5\n1872.8,41.1\n";
// The second name holds a blank, a digit and a comma: whatever follows the two numbers must not be
// taken for another value.
const char* const kNamed =
    "412.3 6.1 Z01\n300 5 Zircon 2, rim\n1872.8,41.1,Z3\n";

TEST(GrainNames, ProfilesAreThoseOfTheSampleWithoutThem) {
  Workdir bare, named;
  bare.write("s", kBare);
  named.write("s", kNamed);
  const std::string dialogue = "s\n0\n4500\nstop\n";
  ToolRun without = bare.run(dialogue);
  ToolRun with = named.run(dialogue);
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, without.out);
  EXPECT_SAME_TEXT(named.read("s.prob"), bare.read("s.prob"), "dialogue");

  RunOptions batch;
  batch.args = {"--range", "0:4500", "s"};
  // The batch run writes the same s.prob, so the dialogue's profile has to be kept first.
  std::string asked = named.read("s.prob");
  ToolRun run = named.run("", batch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " s: 3 pairs, s.prob written\n");
  EXPECT_SAME_TEXT(named.read("s.prob"), asked, "--range");
}

TEST(GrainNames, AValuesOnlySampleStopsBothModesAtLineOne) {
  const std::string sample = "values-only\n412.3\n300\n";
  Workdir dialogue;
  dialogue.write("v", sample);
  ToolRun asked = dialogue.run("v\n0\n1000\nstop\n");
  EXPECT_EQ(asked.status, 255);
  const std::string report =
      "? Illegal character in numeric input\n? READ(UNIT=10,...\n";
  ASSERT_GE(asked.err.size(), report.size()) << asked.err;
  // Only the end of the error text is compared, which leaves room for lines before the report.
  EXPECT_EQ(asked.err.substr(asked.err.size() - report.size()), report);

  Workdir batch;
  batch.write("v", sample);
  RunOptions options;
  // The range is given here as one argument with an equals sign, above as two arguments.
  options.args = {"--range=0:1000", "v"};
  ToolRun run = batch.run("", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "pdprofile: v:1: \"Illegal character in numeric input\" at column "
            "1 (\"values-only\"): a values-only sample (one value a line, no "
            "errors): pdprofile needs each value's error; pdstats kde, "
            "pdstats mda (YSG) and the Python package read it\n");
  EXPECT_FALSE(batch.exists("v.prob"));
}

}  // namespace
}  // namespace e2e
