// pdstats endmembers from the files: its tables and end members written
// all or none, the conditions of trust told, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "shell_run.h"
#include "unmix_files.h"

namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

using stats_test::pdstats;

using unmix_test::make_profiles;

// The range 1:2 fits both ranks, and the weights on standard output are those of rank 2, since
// sink A has a row for end member 1 and one for end member 2. Three sinks are enough to run but
// not to be trusted: at 3 sinks a rank, rank 2 asks for 3 * 2 = 6, so the run succeeds with a note
// on standard error.
TEST(EndmembersCommand, TablesEndMembersAndConditions) {
  ScratchFolder folder;
  make_profiles(folder);
  RunResult r =
      pdstats(folder, {"endmembers", "--ranks", "1:2", "--fit", "ranks.csv",
                       "--endmembers", "em", "A.prob", "B.prob", "S.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "sink,endmember,weight\n");
  // Two sinks are each one end member alone.
  EXPECT_NE(r.out.find("A,1,0\nA,2,1\nB,1,1\nB,2,0\n"), std::string::npos)
      << r.out;
  std::string ranks = folder.read("ranks.csv");
  EXPECT_EQ(ranks.substr(0, ranks.find('\n') + 1),
            "rank,residual,iterations,r2_mean,r2_min,v_mean,v_max,"
            "breakpoint\n");
  // The highest-numbered file of rank 2; the comparison below reads its neighbour,
  // endmember_1.prob.
  EXPECT_TRUE(folder.exists("em/endmember_2.prob"));
  EXPECT_NE(r.err.find("3 sinks for rank 2: end members are trusted from 3 "
                       "sinks a rank on (6)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("A.prob has 2 grains"), std::string::npos) << r.err;
  // An end member lies on the sinks' grid.
  RunResult c = pdstats(
      folder, {"compare", "--no-samples", "A.prob", "em/endmember_1.prob"});
  EXPECT_EQ(c.status, 0) << c.err;
}

TEST(EndmembersCommand, Refusals) {
  ScratchFolder folder;
  make_profiles(folder);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"endmembers", "A.prob", "B.prob"},
       "pdstats: endmembers needs --rank K or --ranks 1:KMAX\n"},
      {{"endmembers", "--rank", "3", "A.prob", "B.prob"},
       "pdstats: a rank of 3 needs at least as many sinks, not 2\n"},
      {{"endmembers", "--ranks", "2:1", "A.prob", "B.prob"},
       "pdstats: --ranks needs FIRST:LAST, two whole numbers from 1 to 1000, "
       "the first not above the last, not \"2:1\"\n"},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> with = args;
    // The output option goes in right after the command's name, at index 1, so that each refused
    // run has a file it could have left behind. Without it the check on w.csv below would pass
    // whatever the command did.
    with.insert(with.begin() + 1, {"-o", "w.csv"});
    RunResult r = pdstats(folder, with);
    EXPECT_EQ(r.status, 1) << message;
    EXPECT_EQ(r.err, message);
    EXPECT_FALSE(folder.exists("w.csv")) << message;
  }
}

}  // namespace
