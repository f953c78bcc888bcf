// pdprofile --range: many samples profiled in one command, each profile the
// very bytes the dialogue writes for that sample and range, under every
// setting; one line a sample; a failure said in one line, exit status 1,
// the profiles before it whole and the failed sample's earlier one kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// One sample and range to be run both ways. The bounds stay text, so the dialogue gets them as
// typed answers and --range gets the same characters joined by a colon.
struct BatchCase {
  const char* why;
  std::string sample;
  const char* low;
  const char* high;
  std::vector<std::pair<std::string, std::string>> env;
};

const BatchCase kBatchCases[] = {
    {"two pairs over 0..20", "10.0 2.0\n12.5 1.5\n", "0", "20", {}},
    {"16384 steps over 0..4500", "1872.8,41.1\n300 5\n", "0", "4500", {}},
    {"a negative start and fractions", "-3 0.5\n1.25d0 1\n", "-10", "2.5", {}},
    {"NaN, Inf, zero and negative errors",
     "NaN 1\n5 Inf\n3 0\n4 -1\n",
     "0",
     "10",
     {}},
    {"an empty sample", "", "0", "1", {}},
    {"lines end in CR, a lone value at the end", "1 1\r2 1\r3", "0", "4", {}},
    {"-noleadzero",
     "0.5 0.25\n",
     "0",
     "1",
     {{"KORVEN_RT_FLAGS", "-noleadzero"}}},
    {"-maceol", "2 1\n", "0", "4", {{"KORVEN_RT_FLAGS", "-maceol"}}},
    {"a tab under TABSIZE", "2\t1\n", "0", "4", {{"TABSIZE", "4"}}},
    {"UMASK", "2 1\n", "0", "4", {{"UMASK", "600"}}},
};

// The permission bits, with set-uid, set-gid and sticky. A failed stat is reported but does not
// stop the test, so the struct starts zeroed rather than unset.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(Batch, EveryProfileIsTheDialoguesToTheByte) {
  for (const BatchCase& c : kBatchCases) {
    SCOPED_TRACE(c.why);
    // Both runs write s.prob, so each has a folder of its own and neither can overwrite what the
    // other is compared with.
    Workdir dialogue, batch;
    dialogue.write("s", c.sample);
    batch.write("s", c.sample);
    RunOptions options;
    options.env = c.env;
    // The answers are the sample name, xmin, xmax and the word that ends the dialogue: "s", "0",
    // "20", "stop" for the first case.
    ToolRun asked = dialogue.run(
        std::string("s\n") + c.low + "\n" + c.high + "\nstop\n", options);
    ASSERT_EQ(asked.status, 0) << asked.err;
    // Set only now, because the dialogue must start without --range; the same options object
    // carries the case's environment into both runs.
    options.args = {"--range", std::string(c.low) + ":" + c.high, "s"};
    ToolRun run = batch.run("", options);
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared as a bool, so that a failure prints what first_difference returns and not two whole
    // profiles.
    EXPECT_TRUE(batch.read("s.prob") == dialogue.read("s.prob"))
        << first_difference(batch.read("s.prob"), dialogue.read("s.prob"));
    // Equal bytes would not show a difference in permissions, which a setting such as UMASK could
    // cause.
    EXPECT_EQ(mode_of(batch.file("s.prob")), mode_of(dialogue.file("s.prob")));
  }
}

TEST(Batch, OneLineASampleAndNoLimitOnNames) {
  Workdir dir;
  // Forty characters, beyond the 30 that the usage text speaks of.
  std::string long_name(40, 'a');
  dir.write(long_name, "1 1\n");
  // The name begins with the dialogue's closing word and must still be taken as a sample. Its two
  // lines also check the plural "pairs" against the "pair" of the first sample.
  dir.write("stopover", "2 1\n3 1\n");
  RunOptions options;
  options.args = {"--range=0:4", long_name, "stopover"};
  ToolRun run = dir.run("", options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            lines({" " + long_name + ": 1 pair, " + long_name + ".prob written",
                   " stopover: 2 pairs, stopover.prob written"}));
  EXPECT_TRUE(dir.exists(long_name + ".prob"));
}

TEST(Batch, FailuresAreOneLineAndKeepWhatWasThere) {
  struct Failure {
    const char* why;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> written;  // profiles made before it
  };
  // The order of the samples matters: where "good" precedes "bad", good.prob shows how far the run
  // came. With the reversed range it must be absent although "good" is readable.
  const Failure failures[] = {
      {"a reversed range, before any file is read",
       {"--range", "20:0", "good", "bad"},
       "pdprofile: --range needs LOW:HIGH, two numbers with LOW below HIGH, "
       "not \"20:0\"\n",
       {}},
      {"no range",
       {"--range"},
       "pdprofile: --range needs LOW:HIGH, two numbers with LOW below HIGH, "
       "not \"\"\n",
       {}},
      {"words for numbers",
       {"--range", "zero:20", "good"},
       "pdprofile: --range needs LOW:HIGH, two numbers with LOW below HIGH, "
       "not \"zero:20\"\n",
       {}},
      {"no sample",
       {"--range", "0:20"},
       "pdprofile: no sample file given (see pdprofile --help)\n",
       {}},
      {"a header row in the second sample",
       {"--range", "0:20", "good", "bad", "other"},
       "pdprofile: bad:1: \"Illegal character in numeric input\" at column 1 "
       "(\"Age\"): a header row: remove it\n",
       {"good.prob"}},
      {"a profile over another sample of the run, before any is read",
       {"--range", "0:20", "bad", "bad.prob"},
       "pdprofile: will not write the profile of bad over bad.prob, one of "
       "its inputs: give another sample name\n",
       {}},
      {"a missing sample",
       {"--range", "0:20", "nothere"},
       "pdprofile: cannot read nothere: No such file or directory\n",
       {}},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.why);
    Workdir dir;
    dir.write("good", "10 2\n");
    dir.write("bad", "Age Err\n10 2\n");
    dir.write("other", "5 1\n");
    // Present in every case, so a run that fails on "bad" has an earlier profile to keep; in one
    // case it is also given as a sample.
    dir.write("bad.prob", "an earlier profile\n");
    RunOptions options;
    options.args = f.args;
    ToolRun run = dir.run("", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, f.err);
    EXPECT_EQ(dir.read("bad.prob"), "an earlier profile\n");
    // "other" follows the failing sample in the header row case, so a profile for it would mean
    // the run went on after the failure.
    EXPECT_FALSE(dir.exists("other.prob"));
    // Only whether the list is empty counts here: good.prob must exist exactly when the case names
    // a profile.
    EXPECT_EQ(dir.exists("good.prob"), !f.written.empty());
  }
}

}  // namespace
}  // namespace e2e
