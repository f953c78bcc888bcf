// Every way a run can fail: the three-line report on standard error, exit
// status 255, and what the files hold afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Makes runs fail on purpose and compares three things: the report on standard error, the status,
// and the state of the profile. Two builders give the expected reports, runtime_report for errors
// the runtime finds itself and system_report for those of the operating system; both end with the
// statement that failed, where unit * is the console, 10 the sample and 22 the profile. The tool
// opens the sample, then the profile, asks for the range, reads and echoes the pairs, and then
// writes the rows, so the console text shows how far a run came.
std::string runtime_report(const std::string& message,
                           const std::string& statement) {
  return lines({"? QORVATH Runtime Error:", "? " + message, "? " + statement});
}

// The message comes from strerror in the test process, so the expected wording follows the C
// library of the machine and is not spelled out here.
std::string system_report(int error_number, const std::string& statement) {
  return lines(
      {"? System Error:", std::string("? ") + std::strerror(error_number),
       "? " + statement});
}

// The harness exits 125 in the child when it cannot give up root.
#define SKIP_IF_STILL_PRIVILEGED(run)                                      \
  if ((run).status == 125)                                                 \
  GTEST_SKIP() << "cannot switch to uid/gid 65534; permission cases need " \
                  "a user without the right"

// Root passes the permission checks these cases rely on, so the run has to drop to an ordinary
// user. SKIP_IF_STILL_PRIVILEGED belongs right after such a run, or a child that could not switch
// counts as a failure with status 125.
RunOptions unprivileged() {
  RunOptions options;
  options.as_unprivileged = true;
  return options;
}

// The profile a sample gets when it is the only one of a clean run.
std::string profile_alone(const std::string& sample, const std::string& range) {
  // The range must bring the line ends of both bounds, because the stop word is appended to it
  // directly.
  Workdir dir;
  dir.write("s", sample);
  ToolRun run = dir.run("s\n" + range + "stop\n");
  // An ASSERT macro would not compile here: it returns without a value, and this function returns
  // a string. After a failure the profile is still read and returned.
  EXPECT_EQ(run.status, 0) << run.err;
  return dir.read("s.prob");
}

const std::string one_echo = " input:   1.00000  1.00000\n";
const std::string eof_report =
    runtime_report("Attempt to read past end of file", "READ(UNIT=*,...");
const std::string bad_number_report =
    runtime_report("Illegal character in numeric input", "READ(UNIT=*,...");

TEST(Failures, HowTheConsoleInputEndsTheRun) {
  const std::string range_head = lines(
      {" Range of total distribution...", " Enter minimum x value (xmin):"});
  // A missing profile and an empty one are different results, so absence needs a number that no
  // row count can take.
  constexpr int kAbsent = -1;
  struct Case {
    const char* what;
    std::string input;
    std::string out;
    std::string err;
    int status;
    int profile_rows;  // absent, or the rows s.prob holds
  };
  // The profile is opened once the name is known and before the range is asked. Input that ends at
  // the first name prompt therefore leaves no s.prob, while input that ends or goes wrong at a
  // range prompt leaves one with 0 rows. After a whole pass the 2048 rows stay, even though the
  // run then fails at the next name prompt.
  const Case cases[] = {
      {"end at the name prompt", "", banner + name_prompt, eof_report, 255,
       kAbsent},
      {"end at the xmin prompt", "s\n", banner + name_prompt + range_head,
       eof_report, 255, 0},
      {"end at the xmax prompt", "s\n0\n",
       banner + name_prompt + range_head + " Enter maximum x value (xmax):\n",
       eof_report, 255, 0},
      {"end at the name prompt after a whole pass", "s\n0\n2\n",
       banner + pass(one_echo) + name_prompt, eof_report, 255, 2048},
      {"a word at the xmin prompt", "s\nabc\n",
       banner + name_prompt + range_head, bad_number_report, 255, 0},
      {"a word at the xmax prompt", "s\n0\nmax\n",
       banner + name_prompt + range_head + " Enter maximum x value (xmax):\n",
       bad_number_report, 255, 0},
      {"the stop word", "s\n0\n2\nstop\n",
       banner + pass(one_echo) + name_prompt + finished, "", 0, 2048},
  };
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("s", "1 1\n");
    ToolRun run = dir.run(c.input);
    EXPECT_SAME_TEXT(run.out, c.out, c.what);
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    if (c.profile_rows == kAbsent) {
      EXPECT_FALSE(dir.exists("s.prob")) << c.what;
    } else {
      ASSERT_TRUE(dir.exists("s.prob")) << c.what;
      EXPECT_EQ(split_lines(dir.read("s.prob")).size(),
                static_cast<size_t>(c.profile_rows))
          << c.what;
    }
  }
}

TEST(Failures, BadPairKeepsTheEchoesAndTheEarlierProfile) {
  Workdir dir;
  dir.write("a", "1 1\n");
  dir.write("bad", "1 1\n2 0.5\nage err\n3 3\n");
  ToolRun run = dir.run("a\n0\n2\nbad\n0\n2\nstop\n");
  EXPECT_SAME_TEXT(
      run.out,
      banner + pass(one_echo) + name_prompt + range_prompts +
          lines({" input:   1.00000  1.00000", " input:   2.00000  0.500000"}),
      "stdout");
  EXPECT_EQ(run.err, runtime_report("Illegal character in numeric input",
                                    "READ(UNIT=10,..."));
  EXPECT_EQ(run.status, 255);
  EXPECT_SAME_TEXT(dir.read("a.prob"), profile_alone("1 1\n", "0\n2\n"),
                   "a.prob");
  // Opened before the reading failed, and no row was written.
  ASSERT_TRUE(dir.exists("bad.prob"));
  EXPECT_EQ(dir.read("bad.prob"), "");
}

// A run that fails before the profile's first row leaves an existing
// profile of that name as it was.
TEST(Failures, ExistingProfileOfAFailedSampleIsKept) {
  struct Case {
    const char* name;
    const char* sample;
    const char* answers;
  };
  const Case cases[] = {
      {"a line that is not a number", "1 1\nage err\n", "s\n0\n2\nstop\n"},
      {"an error that is not a number", "1 1\n2 x\n", "s\n0\n2\nstop\n"},
      {"a bound that is not a number", "1 1\n", "s\nzero\n2\nstop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workdir dir;
    dir.write("s", c.sample);
    dir.write("s.prob", "an earlier profile\n");
    ToolRun run = dir.run(c.answers);
    EXPECT_EQ(run.status, 255);
    // With a start position of 0, rfind can match at the front alone, so the result 0 means that
    // the text begins with this line.
    EXPECT_EQ(run.err.rfind("? QORVATH Runtime Error:\n", 0), 0u) << run.err;
    EXPECT_EQ(dir.read("s.prob"), "an earlier profile\n");
  }
}

// The run ends at the OPEN of the sample, before the range is asked, so the answers after the name
// go unused. A name taken as empty would otherwise lead to a profile called just .prob.
TEST(Failures, BlankSampleNameIsABadFileSpecification) {
  const char* names[] = {"", "     ", "\t"};  // a tab widens to blanks
  for (const char* name : names) {
    Workdir dir;
    ToolRun run = dir.run(std::string(name) + "\n0\n1\nstop\n");
    EXPECT_EQ(run.out, banner + name_prompt) << '"' << name << '"';
    EXPECT_EQ(run.err,
              runtime_report("Bad file specification", "OPEN(UNIT=10,..."))
        << '"' << name << '"';
    EXPECT_EQ(run.status, 255);
    EXPECT_FALSE(dir.exists(".prob")) << '"' << name << '"';
  }
}

// A file that cannot be opened ends the run at its OPEN; no profile is made.
TEST(Failures, FilesThatCannotBeOpened) {
  struct Case {
    const char* name;
    void (*prepare)(const Workdir& dir);
    bool unprivileged;
    const char* answers;
    int error;
    const char* unit_line;
    const char* no_profile;
  };
  // The statement in the report tells which file was refused: unit 10 for the sample, unit 22 for
  // the profile. In the last case the sample can be read but its folder takes no new file, so the
  // first OPEN succeeds and the second fails. In all three the console stops after the name
  // prompt.
  const Case cases[] = {
      {"missing sample", [](const Workdir&) {}, false, "missing\n0\n1\nstop\n",
       ENOENT, "OPEN(UNIT=10,...", "missing.prob"},
      {"unreadable sample",
       [](const Workdir& dir) {
         dir.write("u", "1 1\n");
         dir.set_mode("u", 0);
       },
       true, "u\n0\n1\nstop\n", EACCES, "OPEN(UNIT=10,...", "u.prob"},
      {"profile in a folder without write permission",
       [](const Workdir& dir) {
         dir.make_folder("ro");
         dir.write("ro/s", "1 1\n");
         // The mode is set last, since the sample could not be created in the folder afterwards.
         // 0555 still lets the process enter the folder and read the sample.
         dir.set_mode("ro", 0555);
       },
       true, "ro/s\n0\n1\nstop\n", EACCES, "OPEN(UNIT=22,...", "ro/s.prob"},
  };
  for (const Case& c : cases) {
    Workdir dir;
    c.prepare(dir);
    ToolRun run =
        dir.run(c.answers, c.unprivileged ? unprivileged() : RunOptions{});
    SKIP_IF_STILL_PRIVILEGED(run);
    EXPECT_EQ(run.out, banner + name_prompt) << c.name;
    EXPECT_EQ(run.err, system_report(c.error, c.unit_line)) << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_FALSE(dir.exists(c.no_profile)) << c.name;
  }
}

// Opening the read-only profile succeeds, and the refusal shows up as EBADF, the error for a write
// to a descriptor not open for writing. By then the pairs have been read and echoed, so the
// console shows a whole pass.
TEST(Failures, ReadOnlyProfileFileFailsAtItsFirstWrite) {
  Workdir dir;
  dir.write("p", "1 1\n");
  dir.write("p.prob", "old\n");
  dir.set_mode("p.prob", 0444);
  ToolRun run = dir.run("p\n0\n2\nstop\n", unprivileged());
  SKIP_IF_STILL_PRIVILEGED(run);
  EXPECT_SAME_TEXT(run.out, banner + pass(one_echo), "stdout");
  EXPECT_EQ(run.err, system_report(EBADF, "WRITE(UNIT=22,..."));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(dir.read("p.prob"), "old\n");
}

TEST(Failures, FullDiskAfterAnEarlierCompleteProfile) {
  Workdir dir;
  dir.write("a", "1 1\n");
  dir.write("f", "2 1\n");
  // On Linux /dev/full accepts an open and answers writes with ENOSPC, which stands in for a full
  // disk without filling one.
  dir.symlink("f.prob", "/dev/full");
  ToolRun run = dir.run("a\n0\n2\nf\n0\n2\nstop\n");
  EXPECT_SAME_TEXT(
      run.out, banner + pass(one_echo) + pass(" input:   2.00000  1.00000\n"),
      "stdout");
  EXPECT_EQ(run.err, system_report(ENOSPC, "WRITE(UNIT=22,..."));
  EXPECT_EQ(run.status, 255);
  std::string profile = dir.read("a.prob");
  EXPECT_EQ(split_lines(profile).size(), 2048u);
  EXPECT_SAME_TEXT(profile, profile_alone("1 1\n", "0\n2\n"), "a.prob");
}

TEST(Failures, SampleThatIsAFolder) {
  {
    // A folder the process may write is refused at once.
    Workdir dir;
    dir.make_folder("d");
    ToolRun run = dir.run("d\n0\n1\nstop\n");
    EXPECT_EQ(run.out, banner + name_prompt);
    EXPECT_EQ(run.err, system_report(EISDIR, "OPEN(UNIT=10,..."));
    EXPECT_EQ(run.status, 255);
    EXPECT_FALSE(dir.exists("d.prob"));
  }
  {
    // Without write permission it is opened for reading; the first read fails.
    Workdir dir;
    dir.make_folder("d");
    dir.set_mode("d", 0555);
    ToolRun run = dir.run("d\n0\n1\nstop\n", unprivileged());
    SKIP_IF_STILL_PRIVILEGED(run);
    EXPECT_EQ(run.out, banner + name_prompt + range_prompts);
    // A directory can be opened for reading, but read on it gives EISDIR. The report therefore
    // names the READ, and the profile opened in between is left empty.
    EXPECT_EQ(run.err, system_report(EISDIR, "READ(UNIT=10,..."));
    EXPECT_EQ(run.status, 255);
    ASSERT_TRUE(dir.exists("d.prob"));
    EXPECT_EQ(dir.read("d.prob"), "");
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A profile replaces an earlier one only whole: a write that fails part way
// (here a file size limit, as a full disk) leaves the earlier profile and
// no temporary file; without a fault the file's permissions and links stay.
TEST(Failures, AProfileReplacesAnEarlierOneOnlyWhole) {
  Workdir dir;
  // The range of 4500 is above 400 and gives the grid of 16384 rows. The profile must be well over
  // the limit of 100,000 bytes set below, so that the second run is cut off in the middle of its
  // rows.
  dir.write("s", "2000 40\n");
  ToolRun good = dir.run("s\n0\n4500\nstop\n");
  ASSERT_EQ(good.status, 0) << good.err;
  const std::string earlier = dir.read("s.prob");
  ASSERT_GT(earlier.size(), 200000u);

  // Another sample under the same name makes the new rows differ from the old ones, so a partial
  // overwrite cannot go unnoticed.
  dir.write("s", "1000 30\n");
  RunOptions limited;
  limited.file_size_limit = 100000;
  ToolRun cut = dir.run("s\n0\n4500\nstop\n", limited);
  EXPECT_EQ(cut.status, 255);
  // A write beyond the limit also raises SIGXFSZ, which by default kills the process. The report
  // and status 255 can appear only if that signal does not end the run.
  EXPECT_EQ(cut.err.rfind("? System Error:\n? File too large\n", 0), 0u)
      << cut.err;
  // A plain comparison keeps two profiles of more than 200,000 bytes out of the failure message.
  EXPECT_TRUE(dir.read("s.prob") == earlier) << "the earlier profile changed";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".pdtool-", 0), 0u)
        << entry.path();
  }
}

TEST(Failures, AReplacedProfileKeepsItsModeAndLinks) {
  Workdir dir;
  dir.write("s", "2 1\n");
  dir.write("real.prob", "old\n");
  ::chmod(dir.file("real.prob").c_str(), 0600);
  // The target is relative and resolved from the folder of the link, so it needs no path to the
  // Workdir.
  ASSERT_EQ(::symlink("real.prob", dir.file("s.prob").c_str()), 0);
  dir.write("t", "2 1\n");
  dir.write("t.prob", "old\n");
  ASSERT_EQ(::link(dir.file("t.prob").c_str(), dir.file("twin").c_str()), 0);
  ToolRun run = dir.run("s\n0\n4\nt\n0\n4\nstop\n");
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and report the regular file behind
  // it.
  ASSERT_EQ(::lstat(dir.file("s.prob").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(dir.file("real.prob").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.read("real.prob").size(), dir.read("t.prob").size());
  // Hard links are written in place: both names see the new profile.
  EXPECT_EQ(dir.read("twin"), dir.read("t.prob"));
  // If nothing had been written, twin and t.prob would still be equal, so the old text has to be
  // ruled out as well.
  EXPECT_NE(dir.read("t.prob"), "old\n");
}

}  // namespace
}  // namespace e2e
