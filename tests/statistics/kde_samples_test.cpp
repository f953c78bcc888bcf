// A KDE written into another folder keeps where its sample is: compare,
// peaks and pdplot find it from any folder and check it against the KDE;
// wherever a sample is not found, the command says so and names --samples.
#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"
#include "statistics/shell_run.h"

namespace stats_test {
namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

// Samples a and b in the folder, their KDEs written into out/.
void make_kdes(const ScratchFolder& folder) {
  // Four grains in each sample, which is where the 4,4 in the comparisons comes from.
  folder.write("a", "10 1\n12 2\n15 1.5\n11 1\n");
  folder.write("b", "11 1\n13 2\n16 1\n9 2\n");
  // An empty folder to run commands from, so that paths relative to the current folder lead
  // somewhere else.
  folder.make_folder("elsewhere");
  folder.make_folder("out");
  RunResult made = shell(folder, "$PDSTATS kde --range 0:30 a b -d out");
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(made.status, 0) << made.err;
}

TEST(KdeSamples, AKdeInAnotherFolderFindsItsSampleFromAnyFolder) {
  ScratchFolder folder;
  make_kdes(folder);
  // The commands are cut down to what shows that the samples were found: n_a and n_b are columns 8
  // and 9 of compare, and they stay empty without a sample.
  const struct {
    const char* what;
    std::string command;
    std::string expected;  // in standard output
  } cases[] = {
      {"compare here", "$PDSTATS compare out/a.kde out/b.kde | cut -d, -f8,9",
       "n_a,n_b\n4,4\n"},
      {"compare from another folder",
       "cd elsewhere && $PDSTATS compare ../out/a.kde ../out/b.kde | "
       "cut -d, -f8,9",
       "n_a,n_b\n4,4\n"},
      {"peaks", "$PDSTATS peaks --min-pairs 1 out/a.kde | head -1",
       "sample,x,density,share,pairs\n"},
      {"pdplot --rug",
       "cd elsewhere && $PDPLOT ../out/a.kde --rug -o a.svg && echo drawn",
       "drawn\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = shell(folder, c.command);
    EXPECT_EQ(run.out, c.expected);
    // A sample not found is told on standard error, so an empty one shows that the search
    // succeeded.
    EXPECT_EQ(run.err, "");
  }
}

TEST(KdeSamples, ASampleChangedSinceIsRefusedAsNotTheKdes) {
  ScratchFolder folder;
  make_kdes(folder);
  // Only the last grain changes, from 11 to 20. The count is still four, so the refusal must come
  // from the values.
  folder.write("a", "10 1\n12 2\n15 1.5\n20 1\n");
  RunResult run = shell(folder, "$PDSTATS compare out/a.kde out/b.kde");
  // A wrong sample is an error with status 1, while a missing one, in the next test, is only a
  // message with status 0.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a is not the sample of out/a.kde"), std::string::npos)
      << run.err;
}

TEST(KdeSamples, ASampleNotFoundIsToldAndNamesSamples) {
  ScratchFolder folder;
  make_kdes(folder);
  folder.write("p", "10 1\n12 2\n");
  // pdprofile asks for its input in this order: the sample's name, the low and high ends, then
  // stop. It leaves p.prob beside p.
  ASSERT_EQ(shell(folder, "printf 'p\\n0\\n30\\nstop\\n' | $PDPROFILE").status,
            0);
  // Only the profile moves and p stays where it was. For a profile the sample is looked for beside
  // it alone, as q/p, so p is not found.
  ASSERT_EQ(shell(folder, "mkdir q && mv p.prob q/").status, 0);
  // With a renamed, neither out/a nor a exists. The sample b is still there, so the message is
  // about out/a.kde only.
  ASSERT_EQ(shell(folder, "mv a gone").status, 0);
  const struct {
    const char* what;
    std::string command;
    // The whole of standard error, so one message too many fails the case as well.
    std::string err;
  } cases[] = {
      {"compare of a KDE", "$PDSTATS compare out/a.kde out/b.kde",
       "pdstats: no sample found for out/a.kde (no file out/a nor a): its n, "
       "KS and Kuiper columns stay empty; give its sample with --samples "
       "FILE..., or --no-samples for none\n"},
      {"peaks of a profile moved from its sample", "$PDSTATS peaks q/p.prob",
       "pdstats: no sample found for q/p.prob (no file q/p): its peaks have "
       "no pairs count and no --min-pairs rule; give its sample with "
       "--samples FILE..., or --no-samples for none\n"},
      {"pdplot --peaks", "$PDPLOT --peaks q/p.prob -o p.svg",
       "pdplot: no sample found for q/p.prob (no file q/p): its peaks are "
       "marked without the --min-pairs rule; give its sample with --samples "
       "FILE..., or --min-pairs 0\n"},
      {"--no-samples says nothing", "$PDSTATS peaks --no-samples q/p.prob", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = shell(folder, c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace stats_test
