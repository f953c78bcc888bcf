// pdstats unmix from the files: profiles made by pdprofile, their samples
// beside them, the tables and models written all or none, and the runs
// refused before anything is written.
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

// No --metric or --method is given, so the fit.csv row checked below also pins the defaults, ks
// and exact. No --samples is given either: make_profiles leaves each sample beside its profile
// under the same name without .prob, and ks cannot be fitted without them.
TEST(UnmixCommand, WeightsFitAndModelsOfEachSink) {
  ScratchFolder folder;
  make_profiles(folder);
  RunResult r =
      pdstats(folder, {"unmix", "--fit", "fit.csv", "--models", "models",
                       "--sources", "A.prob", "B.prob", "--", "S.prob"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole of stderr is compared, so one further note or warning from the run fails the test.
  EXPECT_EQ(r.err, "pdstats: made the folder models\n");
  // ks: w_A = 4/9, D = 1/9 (to the rounding of the weights).
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "sink,source,weight,lo,hi,opt_min,opt_max\n");
  // With weight w on A, F_sink - F_model is 1/3 - w/2 at 1, 1/3 - w at 2 and 1/6 - w/2 at 3. The
  // first falls to 1/9 just as the second reaches -1/9, at w = 4/9. Twelve digits are matched as a
  // prefix, which leaves the digits after them free to round.
  EXPECT_NE(r.out.find("S,A,0.444444444444"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("S,B,0.555555555555"), std::string::npos) << r.out;
  std::string fit = folder.read("fit.csv");
  EXPECT_EQ(fit.substr(0, fit.find('\n') + 1),
            "sink,metric,method,objective,ks_d,kuiper_v,likeness,similarity,"
            "r2,cvm,n_sink,trials,kept,gap,self_median,self_p95\n");
  // The leading newline ties the match to the start of a row.
  EXPECT_NE(fit.find("\nS,ks,exact,0.111111111111"), std::string::npos) << fit;
  // The model lies on the sink's grid: compare takes the two together.
  RunResult c = pdstats(
      folder, {"compare", "--no-samples", "S.prob", "models/S_model.prob"});
  EXPECT_EQ(c.status, 0) << c.err;
}

// An empty message asks only that stderr say something; otherwise the whole of stderr must equal
// it.
struct Refusal {
  const char* why;
  std::vector<std::string> args;
  std::string message;
};

TEST(UnmixCommand, RefusalsWriteNothing) {
  ScratchFolder folder;
  make_profiles(folder);
  // make_profiles writes profiles only, so the KDE for the mixed case is made by hand.
  folder.write("A.kde", "0 0 0\n1 0 100\n");
  // Each argument list starts with the subcommand, because the loop inserts the output option
  // right after it. The differing grids come from make_profiles, which profiles T over 0 to 30 and
  // the others over 0 to 20: the second x is 20/2048 = 0.009765625 against 30/2048 = 0.0146484375.
  // The refused seed is 2^64, one above the largest 64-bit unsigned value.
  const Refusal cases[] = {
      {"one source",
       {"unmix", "--sources", "A.prob", "--", "S.prob"},
       "pdstats: unmix needs at least two source profiles after --sources, "
       "not 1\n"},
      {"no sink",
       {"unmix", "--sources", "A.prob", "B.prob"},
       "pdstats: no sink profile file given (see pdstats --help)\n"},
      {"a sink that is a source",
       {"unmix", "--sources", "A.prob", "B.prob", "--", "A.prob"},
       "pdstats: A.prob is both a source and a sink: a sink is not made of "
       "itself; take it out of the sources or out of the sinks\n"},
      {"a sample missing",
       {"unmix", "--no-samples", "--sources", "A.prob", "B.prob", "--",
        "S.prob"},
       "pdstats: ks needs the sample of every source and sink, and the source "
       "A.prob has none: give its sample (--samples), or fit a density metric "
       "(likeness, similarity, r2 or l2)\n"},
      {"grids that differ",
       {"unmix", "--sources", "A.prob", "B.prob", "--", "T.prob"},
       "pdstats: A.prob and T.prob lie on different grids: row 2 has x "
       "\"9.765625E-03\" and \"1.464844E-02\"; profile every source and sink "
       "over the same range (the same xmin and xmax)\n"},
      {"profiles and KDEs",
       {"unmix", "--sources", "A.prob", "A.kde", "--", "S.prob"},
       "pdstats: will not compare the profile A.prob with the kernel density "
       "estimate A.kde: compare profiles with profiles and KDEs with KDEs\n"},
      {"an unknown metric",
       {"unmix", "--metric", "kss", "--sources", "A.prob", "B.prob", "--",
        "S.prob"},
       "pdstats: --metric needs one of ks, kuiper, cvm, likeness, similarity, "
       "r2, l2, not \"kss\"\n"},
      {"samples miscounted",
       {"unmix", "--samples", "A", "B", "--sources", "A.prob", "B.prob", "--",
        "S.prob"},
       "pdstats: --samples names 2 sample files for 3 profiles (the sources', "
       "then the sinks')\n"},
      {"no replicate",
       {"unmix", "--bootstrap", "0", "--sources", "A.prob", "B.prob", "--",
        "S.prob"},
       "pdstats: --bootstrap needs a whole number of replicates from 1 to "
       "1000000, not \"0\"\n"},
      {"no trial",
       {"unmix", "--method", "montecarlo", "--trials", "0", "--sources",
        "A.prob", "B.prob", "--", "S.prob"},
       "pdstats: --trials needs a whole number of trials from 1 to "
       "100000000, not \"0\"\n"},
      {"a seed out of range",
       {"unmix", "--seed", "18446744073709551616", "--sources", "A.prob",
        "B.prob", "--", "S.prob"},
       "pdstats: --seed needs a whole number from 0 to 18446744073709551615, "
       "not \"18446744073709551616\"\n"},
      {"a bootstrap of a density metric",
       {"unmix", "--bootstrap", "10", "--metric", "l2", "--sources", "A.prob",
        "B.prob", "--", "S.prob"},
       "pdstats: --bootstrap resamples the grains of an exact fit: it takes "
       "--metric ks, kuiper or cvm and --method exact\n"},
      {"the fit over a source",
       {"unmix", "--fit", "A.prob", "--sources", "A.prob", "B.prob", "--",
        "S.prob"},
       ""},
  };
  for (const Refusal& c : cases) {
    std::vector<std::string> args = c.args;
    // The option goes in front of --sources and --, whose lists of files would otherwise run up to
    // it: {"unmix", "--sources", ...} becomes {"unmix", "-o", "weights.csv", "--sources", ...}.
    args.insert(args.begin() + 1, {"-o", "weights.csv"});
    RunResult r = pdstats(folder, args);
    EXPECT_EQ(r.status, 1) << c.why;
    if (!c.message.empty()) {
      EXPECT_EQ(r.err, c.message) << c.why;
    }
    EXPECT_NE(r.err, "") << c.why;
    EXPECT_EQ(r.out, "") << c.why;
    // The cases share one folder, so a weights.csv left by one case would fail those after it as
    // well.
    EXPECT_FALSE(folder.exists("weights.csv")) << c.why;
  }
}

}  // namespace
