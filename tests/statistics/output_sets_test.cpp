// What pdstats writes, as sets: import's samples named apart as a
// case-insensitive file system needs and written all or none, kde -d's
// folder made and its KDEs named apart, a KDE and a record of two runs
// refused, an unfinished write undone by check, runs at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "samples/kde_file.h"
#include "scratch_folder.h"
#include "shell_run.h"
#include "writing/atomic_file.h"

namespace {

using test_support::RunResult;
using test_support::ScratchFolder;

using stats_test::pdstats;

// The table holds three clashes at once: S1 and s1 differ only in case, z.kde.settings has the
// form of the record that kde writes beside a KDE, and Café goes beyond ASCII. The first of a
// clashing pair keeps its name, the later one gets _2, and a name that ends like a record gets an
// underscore.
TEST(OutputSets, ImportNamesSamplesApartAsACaseInsensitiveFileSystemNeeds) {
  ScratchFolder folder;
  folder.write("t.csv",
               "Sample,Age,Err\nS1,100,2\ns1,200,3\nz.kde.settings,300,4\n"
               "Caf\xc3\xa9,400,5\n");
  // Neither out nor out/new exists yet, so import has to make both levels, and the messages
  // checked below name each one separately.
  RunResult r = pdstats(folder, {"import", "t.csv", "-d", "out/new"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("out/new/S1"), "100 2\n");
  EXPECT_EQ(folder.read("out/new/s1_2"), "200 3\n");
  EXPECT_EQ(folder.read("out/new/z.kde.settings_"), "300 4\n");
  for (const char* said :
       {"sample \"s1\" written as s1_2, as S1 may be the same file name\n",
        "sample \"z.kde.settings\" written as z.kde.settings_\n",
        "pdstats: made the folder out\n",
        "pdstats: made the folder out/new\n"}) {
    EXPECT_NE(r.err.find(said), std::string::npos) << said << r.err;
  }
  // The table on standard output keeps the sample's own name, s1, beside the path it was really
  // written to, so a renamed sample can still be traced.
  EXPECT_NE(r.out.find("\ns1,out/new/s1_2,1,"), std::string::npos) << r.out;
}

TEST(OutputSets, ImportWritesItsSamplesAllOrNone) {
  ScratchFolder folder;
  folder.make_folder("out");
  folder.write("out/A", "my own\n");
  std::string table = "Sample,Age,Err\nA,100,2\n";
  // A name of 300 bytes is over the 255 that common Linux file systems allow, so this sample
  // cannot be written. It comes after A, so a plain loop over the samples would already have
  // replaced out/A when it failed.
  table.append(300, 'L');
  table += ",200,3\n";
  folder.write("t.csv", table);
  // With --force, A alone would be allowed to replace out/A; what keeps the old file is the
  // failure of the other sample.
  RunResult r = pdstats(folder, {"import", "--force", "t.csv", "-d", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
  EXPECT_EQ(folder.read("out/A"), "my own\n");
  // names() lists the top level only, as out/A is not in it: this shows that nothing was left
  // beside the table.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"out", "t.csv"}));
}

TEST(OutputSets, KdeMakesItsFolderAndNamesItsKdesApart) {
  ScratchFolder folder;
  folder.make_folder("a");
  folder.make_folder("b");
  folder.write("a/S1", "10 1\n12 1\n15 2\n");
  folder.write("b/s1", "11 1\n13 1\n14 2\n");
  RunResult r = pdstats(folder, {"kde", "a/S1", "b/s1", "--range", "0:30",
                                 "--bandwidth", "1", "-d", "kdes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole of standard error is compared, so one more message, or the two in another order,
  // fails here.
  EXPECT_EQ(r.err,
            "the KDE of b/s1 is written as kdes/s1_2.kde, as kdes/S1.kde (of "
            "a/S1) may be the same file name\n"
            "pdstats: made the folder kdes\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"a", "b", "kdes"}));
  EXPECT_TRUE(folder.exists("kdes/S1.kde.settings"));
  EXPECT_TRUE(folder.exists("kdes/s1_2.kde.settings"));
  // One name composed, the other decomposed, as macOS takes them for one.
  folder.write("a/Caf\xc3\xa9", "10 1\n12 1\n");
  // The first name has é as one code point (c3 a9), this one as e and a combining accent (cc 81).
  // The bytes differ, so comparing them would not find the clash.
  folder.write("b/Cafe\xcc\x81", "11 1\n13 1\n");
  r = pdstats(folder, {"kde", "a/Caf\xc3\xa9", "b/Cafe\xcc\x81", "--range",
                       "0:30", "--bandwidth", "1", "-d", "kdes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The second name keeps its own decomposed bytes and only gains _2.
  EXPECT_TRUE(folder.exists("kdes/Cafe\xcc\x81_2.kde"));
}

// A record beside a KDE of another run is refused as such, not blamed on
// the sample.
TEST(OutputSets, AKdeAndARecordOfTwoRunsAreRefusedAsSuch) {
  ScratchFolder folder;
  folder.write("s", "10 1\n12 1\n15 2\n");
  RunResult r =
      pdstats(folder, {"kde", "s", "--range", "0:30", "--bandwidth", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Kept from the run of bandwidth 1. The run of bandwidth 2 then replaces both files, and putting
  // this text back leaves a KDE and a record that do not belong together.
  std::string first_record = folder.read("s.kde.settings");
  EXPECT_NE(first_record.find("\nkde_sha256="), std::string::npos);
  r = pdstats(folder, {"kde", "s", "--range", "0:30", "--bandwidth", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  folder.write("s.kde.settings", first_record);
  folder.write("t", "11 1\n");
  // The sample t is sound and has no KDE yet; s.kde is read only for its grid, so the refusal must
  // come from the mismatched pair.
  r = pdstats(folder, {"kde", "t", "--bandwidth", "1", "--grid-of", "s.kde"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("s.kde.settings is not the record of s.kde: its "
                       "checksum is of another KDE"),
            std::string::npos)
      << r.err;
  // Not blamed on the sample beside it.
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{PDPLOT_EXE, "s.kde", "--rug"},
        std::vector<std::string>{PDSTATS_EXE, "peaks", "s.kde"}}) {
    r = test_support::run_program(run, folder.path());
    EXPECT_EQ(r.status, 1) << run[1];
    // The match begins at the colon, leaving each program free to print its own words before it.
    EXPECT_NE(r.err.find(": s.kde.settings is not the record of s.kde: its "
                         "checksum is of another KDE (the two were left by "
                         "different runs): make it again with pdstats kde"),
              std::string::npos)
        << r.err;
  }
}

// A run killed between its renames is undone by pdstats check of a sample
// beside it, which says so.
TEST(OutputSets, CheckUndoesAnUnfinishedWriteBesideItsSamples) {
  ScratchFolder folder;
  folder.write("s", "10 1\n12 1\n");
  folder.write("s.kde", "old kde");
  folder.write("s.kde.settings", "old record");
  pid_t pid = ::fork();
  if (pid == 0) {
    writing::WriteOptions options;
    options.before_rename = [](std::size_t n) {
      // Called with 1 when the first file is already renamed and the second is not. SIGKILL cannot
      // be caught, so no destructor or handler of the child tidies up.
      if (n == 1) ::raise(SIGKILL);
    };
    writing::write_files_atomically(
        {{folder.file("s.kde"), "new"}, {folder.file("s.kde.settings"), "new"}},
        options);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Proves the half-done state, new KDE beside old record; without it the check below could pass
  // with nothing to undo.
  ASSERT_EQ(folder.read("s.kde"), "new");
  RunResult r = pdstats(folder, {"check", "s"});
  // Only the start is compared, since the process number that follows differs from run to run. One
  // file is counted, as only one of the two had been replaced.
  EXPECT_EQ(r.err.rfind("pdstats: undid the unfinished write of 1 file in ./ "
                        "left by process ",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(folder.read("s.kde"), "old kde");
  EXPECT_EQ(folder.read("s.kde.settings"), "old record");
}

// Imports at once into one folder without --force: one writes its samples,
// the others write none and say why.
TEST(OutputSets, ConcurrentImportsNeverReplaceEachOthersFiles) {
  ScratchFolder folder;
  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    // Both samples of a run carry its own age: run 3 writes 103 for A and for B, so the files left
    // tell which run wrote them.
    std::string v = std::to_string(100 + run);
    std::string table = "Sample,Age,Err\nA,";
    table += v;
    table += ",1\nB,";
    table += v;
    table += ",2\n";
    std::string name = "t";
    name += std::to_string(run);
    name += ".csv";
    folder.write(name, table);
  }
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    // All children are started before any is waited for, so that their writes can overlap.
    pid_t pid = ::fork();
    if (pid == 0) {
      std::string table = folder.file("t" + std::to_string(run) + ".csv");
      std::string out = folder.file("out");
      ::execl(PDSTATS_EXE, PDSTATS_EXE, "import", table.c_str(), "-d",
              out.c_str(), "-o", "/dev/null", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  int written = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    written += WEXITSTATUS(status) == 0;
  }
  EXPECT_EQ(written, 1);
  std::string a = folder.read("out/A"), b = folder.read("out/B");
  // The first four characters are the age and a space, such as "103 "; they are equal only if A
  // and B come from the same run.
  EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));
  // Six tables and the folder out make seven names.
  EXPECT_EQ(folder.names().size(), kRuns + 1u);
}

// kde runs at once over one sample: the KDE and its record left are of
// one run.
TEST(OutputSets, ConcurrentKdesLeaveAKdeAndItsRecordOfOneRun) {
  ScratchFolder folder;
  folder.write("s", "10 1\n12 1\n15 2\n");
  constexpr int kRuns = 6;
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // Each run has a bandwidth of its own, 1 to 6, so a KDE of one run beside the record of
      // another would not match its checksum.
      std::string bandwidth = std::to_string(run + 1);
      ::chdir(folder.path().c_str());
      ::execl(PDSTATS_EXE, PDSTATS_EXE, "kde", "s", "--range", "0:30",
              "--bandwidth", bandwidth.c_str(), "-o", "/dev/null",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Unlike the imports above, every run must succeed: a later kde replaces the files of an
    // earlier one.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_NO_THROW(samples::read_kde_settings(folder.file("s.kde")));
  // The exact list also shows that no temporary file of the six runs stays behind.
  EXPECT_EQ(folder.names(),
            (std::vector<std::string>{"s", "s.kde", "s.kde.settings"}));
}

}  // namespace
