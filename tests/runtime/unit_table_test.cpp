// The unit table through its functions: statuses, re-OPENs, names, blocks,
// truncation, the console map, and every failure with its report.
#include "unit_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "record_io.h"
#include "statement.h"
#include "unit_folder.h"

namespace {

namespace fs = std::filesystem;

using test_support::slurp;
using test_support::spill;

// Each test works in a folder of its own, as the current directory.
class UnitTable : public runtime_test::UnitFolder {};

using UnitTableDeath = UnitTable;

// A free-form record starts with a blank, so the text x is found in the file as " x" and a line
// end; the contents expected below count on it.
void write_line(int32_t unit, std::string_view text) {
  rio::write_free_form(unit, {rio::text(text)});
}

TEST_F(UnitTable, StatusesCreateOpenAndReplaceFiles) {
  spill("old", "1 2\n");
  rio::open_unit(11, "old", "OLD");
  float a = 0, b = 0;
  rio::read_free_form(11, {&a, &b}, true);
  EXPECT_EQ(a, 1.0f);
  rio::close_unit(11);

  rio::open_unit(12, "unknown-new");  // no status: created
  write_line(12, "x");
  rio::close_unit(12);
  EXPECT_EQ(slurp("unknown-new"), " x\n");

  rio::open_unit(13, "fresh", "new ");  // trailing blanks and case ignored
  rio::close_unit(13);
  EXPECT_TRUE(fs::exists("fresh"));

  spill("replaced", "old content\n");
  // REPLACE empties the file though nothing is written, while an old file opened with no status
  // keeps its content until the first write.
  rio::open_unit(14, "replaced", "Replace");
  rio::close_unit(14);
  EXPECT_EQ(slurp("replaced"), "");

  rio::open_unit(15, "deleted", "UNKNOWN");
  rio::close_unit(15, "DELETE");
  EXPECT_FALSE(fs::exists("deleted"));
}

TEST_F(UnitTable, ScratchFilesLiveInTmpdirUntilTheirClose) {
  fs::create_directory("tmp");
  // TMPDIR is read when a scratch file is made.
  ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  // A scratch file must be given without a name. The one entry seen in the folder is removed by
  // the CLOSE, with no DELETE asked for.
  rio::open_unit(16, "", "SCRATCH");
  write_line(16, "scratch");
  EXPECT_EQ(
      std::distance(fs::directory_iterator("tmp"), fs::directory_iterator()),
      1);
  rio::close_unit(16);
  ::unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty("tmp"));
}

TEST_F(UnitTable, ReOpenWithTheSameNameKeepsThePosition) {
  spill("data", "1 1\n2 2\n3 3\n");
  float v = 0, e = 0;
  // The first read takes "1 1". The re-OPEN as "data" keeps the place, so the next read gives 2; "
  // data" counts as another name yet reaches the same file, which is read from its top again and
  // gives 1.
  rio::open_unit(17, "data  ", "OLD");
  rio::read_free_form(17, {&v, &e}, true);
  rio::open_unit(17, "data", "OLD");  // trailing blanks do not count
  rio::read_free_form(17, {&v, &e}, true);
  EXPECT_EQ(v, 2.0f);
  rio::open_unit(17, " data", "OLD");  // leading blanks do: a new connection
  rio::read_free_form(17, {&v, &e}, true);
  EXPECT_EQ(v, 1.0f);
}

TEST_F(UnitTable, ReOpenWithAnotherNameWritesOutAndClosesTheOldFile) {
  rio::open_unit(18, "first");
  write_line(18, "kept");
  rio::open_unit(18, "second");
  // Unit 18 is still connected here, to second, so the text of first was written out by the
  // re-OPEN itself and not by a later CLOSE.
  EXPECT_EQ(slurp("first"), " kept\n");
  rio::close_unit(18);
}

TEST_F(UnitTable, FilesGoOutInWholeBlocksAndAreCompleteAfterClose) {
  rio::open_unit(19, "blocks");
  const std::string line(99, 'b');  // 101 bytes a record with blank and LF
  // 200 records of 101 bytes make 20200. Exactly two full blocks fit only while kFileBlockSize is
  // above 6733 and at most 10100 bytes; with another size the number of lines has to change too.
  for (int i = 0; i < 200; ++i) write_line(19, line);
  // 20200 bytes: two full blocks are out, the rest waits for the close.
  EXPECT_EQ(fs::file_size("blocks"), 2u * runtime::kFileBlockSize);
  rio::close_unit(19);
  EXPECT_EQ(fs::file_size("blocks"), 20200u);
}

TEST_F(UnitTable, ALongerOldFileIsCutAtTheFirstWriteAndAnUntouchedOneStays) {
  spill("long", std::string(20000, 'o'));
  rio::open_unit(20, "long");
  // The 20000 old bytes shrink to the five of " new" and its line end, so nothing of the old
  // content is left behind the new record.
  write_line(20, "new");
  rio::close_unit(20);
  EXPECT_EQ(slurp("long"), " new\n");

  spill("kept", "old\n");
  rio::open_unit(21, "kept");
  rio::close_unit(21);
  EXPECT_EQ(slurp("kept"), "old\n");
}

TEST_F(UnitTable, NewFilesTakeTheRequestedBitsLessTheProcessMask) {
  // The mask belongs to the whole process, so it is put back before the check. With 027 it takes
  // write from the group and everything from others: 0664 becomes 0640.
  mode_t old_mask = ::umask(027);
  rio::open_unit(23, "masked");
  rio::close_unit(23);
  ::umask(old_mask);
  EXPECT_EQ(fs::status("masked").permissions(),
            static_cast<fs::perms>(0664 & ~027));
}

TEST_F(UnitTable, NonRegularFilesAreWrittenRecordByRecord) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::string name = "/dev/fd/" + std::to_string(pipe_ends[1]);
  rio::open_unit(24, name);
  write_line(24, "through");
  char got[16] = {};
  // The record must come through before the CLOSE: held back in a block, as for a regular file, it
  // would leave this read waiting. Blank, seven letters and line end make nine bytes, and the
  // zeroed array ends the string.
  ASSERT_EQ(::read(pipe_ends[0], got, sizeof got), 9);
  EXPECT_STREQ(got, " through\n");
  rio::close_unit(24);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// No file made or removed, no report, the connections there before still
// writing, the console still the console, and the unit free for an OPEN.
TEST_F(UnitTable, ClosingAnUnconnectedUnitDoesNothing) {
  rio::open_unit(26, "connected");
  write_line(26, "before");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  rio::close_unit(25);
  rio::close_unit(25, "DELETE");
  rio::close_unit(9);  // never written: no fort.9
  rio::close_unit(6);
  rio::close_unit(5);
  write_line(6, "console");
  write_line(26, "after");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " console\n");
  EXPECT_EQ(runtime::find_connection(25), nullptr);
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator("."))
    names.push_back(e.path().filename().string());
  // The list is compared whole, so a stray fort.9 or fort.25 would fail it as surely as a missing
  // file.
  EXPECT_EQ(names, std::vector<std::string>{"connected"});
  rio::close_unit(26);
  EXPECT_EQ(slurp("connected"), " before\n after\n");
  rio::open_unit(25, "next", "NEW");
  write_line(25, "next");
  rio::close_unit(25);
  EXPECT_EQ(slurp("next"), " next\n");
}

TEST_F(UnitTable, UnitNineIsAFileUnlessItIsTheConsole) {
  write_line(9, "nine");
  rio::close_unit(9);
  EXPECT_EQ(slurp("fort.9"), " nine\n");
}

// As root, a permission case runs as an unprivileged user in the folder.
void drop_root_rights() {
  // mkdtemp makes the folder for its owner alone, so it is opened to everyone before the rights
  // go. The process cannot take them back, so this belongs in the child of a death test.
  if (::geteuid() != 0) return;
  ::chmod(".", 0777);
  // The group goes first: once the user is no longer root, setgid would be refused.
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::abort();
}

struct FailureCase {
  const char* name;
  void (*statement)();
  const char* report;  // the three lines, as a regular expression
};

// System errors and the library's own codes have different headings. The third line names the
// statement that was running when the failure showed, which need not be the one that caused it.
const FailureCase failure_cases[] = {
    {"missing file", [] { rio::open_unit(10, "missing", "OLD"); },
     "^\\? System Error:\n\\? No such file or directory\n\\? "
     "OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"blank name", [] { rio::open_unit(10, "   ", "OLD"); },
     "^\\? QORVATH Runtime Error:\n\\? Bad file specification\n\\? "
     "OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"empty name", [] { rio::open_unit(10, "", "OLD"); },
     "^\\? QORVATH Runtime Error:\n\\? Bad file specification\n\\? "
     "OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"named scratch file", [] { rio::open_unit(10, "x", "SCRATCH"); },
     "^\\? QORVATH Runtime Error:\n\\? Bad file specification\n\\? "
     "OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"unit below -1", [] { rio::open_unit(-2, "x"); },
     "^\\? QORVATH Runtime Error:\n\\? Unconnected or illegal unit specified\n"
     "\\? OPEN\\(UNIT=-2,\\.\\.\\.\n$"},
    {"default unit in an OPEN", [] { rio::open_unit(rio::kDefaultUnit, "x"); },
     "^\\? QORVATH Runtime Error:\n\\? Unconnected or illegal unit specified\n"
     "\\? OPEN\\(UNIT=\\*,\\.\\.\\.\n$"},
    {"write on a unit below -1", [] { write_line(-7, "x"); },
     "^\\? QORVATH Runtime Error:\n\\? Unconnected or illegal unit specified\n"
     "\\? WRITE\\(UNIT=-7,\\.\\.\\.\n$"},
    {"bad status", [] { rio::open_unit(10, "x", "OLDER"); },
     "^\\? QORVATH Runtime Error:\n\\? Bad iolist specifier\n\\? "
     "OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"bad close status",
     [] {
       rio::open_unit(10, "x");
       rio::close_unit(10, "ERASE");
     },
     "^\\? QORVATH Runtime Error:\n\\? Bad iolist specifier\n\\? "
     "CLOSE\\(UNIT=10,\\.\\.\\.\n$"},
    {"NEW for an existing file",
     [] {
       spill("exists", "");
       rio::open_unit(10, "exists", "NEW");
     },
     "^\\? QORVATH Runtime Error:\n\\? Status 'NEW' specified for an existing "
     "file\n"
     "\\? OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"re-OPEN with other specifications",
     [] {
       rio::open_unit(10, "same", "NEW");
       rio::open_unit(10, "same", "OLD");
     },
     "^\\? QORVATH Runtime Error:\n\\? Specifications in OPEN statement must "
     "match "
     "currently open file\n\\? OPEN\\(UNIT=10,\\.\\.\\.\n$"},
    {"read on the console output",
     [] {
       float v = 0;
       rio::read_free_form(6, {&v}, false);
     },
     "^\\? QORVATH Runtime Error:\n\\? File not open for read\n\\? "
     "READ\\(UNIT=6,\\.\\.\\.\n$"},
    {"write on the console input", [] { write_line(5, "x"); },
     "^\\? QORVATH Runtime Error:\n\\? File not open for write\n\\? "
     "WRITE\\(UNIT=5,\\.\\.\\.\n$"},
    {"read-only file at its first write",
     [] {
       spill("readonly", "old\n");
       ::chmod("readonly", 0444);
       drop_root_rights();
       // The OPEN is accepted and the record waits in its block, so the refusal comes only at the
       // CLOSE. Root would pass over the mode bits, hence the drop before the OPEN.
       rio::open_unit(22, "readonly");
       write_line(22, "x");
       rio::close_unit(22);
     },
     "^\\? System Error:\n\\? Bad file descriptor\n\\? "
     "CLOSE\\(UNIT=22,\\.\\.\\.\n$"},
    {"full device",
     [] {
       // /dev/full is no regular file, so its record goes out at once and the WRITE itself is
       // reported, not a CLOSE.
       rio::open_unit(22, "/dev/full");
       write_line(22, "x");
     },
     "^\\? System Error:\n\\? No space left on device\n\\? "
     "WRITE\\(UNIT=22,\\.\\.\\.\n$"},
    {"file that cannot be cut",
     [] {
       // The unit is opened on a regular file and its descriptor replaced afterwards, so the
       // record is still held in a block and the pipe is met only at the CLOSE.
       rio::open_unit(22, "cut");
       // The first write goes to a pipe, where the position cannot be found.
       int pipe_ends[2];
       if (::pipe(pipe_ends) != 0) std::abort();
       ::dup2(pipe_ends[1], runtime::find_connection(22)->fd);
       write_line(22, "x");
       rio::close_unit(22);
     },
     "^\\? QORVATH Runtime Error:\n\\? Unable to truncate file after rewind, "
     "backspace, "
     "or endfile\n\\? CLOSE\\(UNIT=22,\\.\\.\\.\n$"},
    {"a folder read as a file",
     [] {
       fs::create_directory("folder");
       drop_root_rights();
       // Either the OPEN or the READ may be the one to notice, so the pattern takes both.
       rio::open_unit(10, "folder", "OLD");
       float v = 0;
       rio::read_free_form(10, {&v}, true);
     },
     "^\\? System Error:\n\\? Is a directory\n\\? "
     "(OPEN|READ)\\(UNIT=10,\\.\\.\\.\n$"},
};

TEST_F(UnitTableDeath, EveryFailureEndsTheRunWithItsReport) {
  for (const FailureCase& c : failure_cases) {
    // Each statement runs in a child, so its connections and dropped rights end with it. The files
    // it makes can stay for later cases: no case may create "missing", and "same" must not exist
    // before its own case.
    EXPECT_EXIT(c.statement(), ::testing::ExitedWithCode(255), c.report)
        << c.name;
  }
}

TEST_F(UnitTableDeath, NoMemoryForARecordIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "the address sanitizer's allocator cannot run under a memory limit";
#endif
  // The 64 MiB record is written before the limit is set, as building its text needs more than the
  // 48 MiB allowed afterwards. The limit holds for the child alone.
  EXPECT_EXIT(
      {
        spill("huge", std::string(size_t{64} << 20, '1') + "\n");
        rio::open_unit(10, "huge", "OLD");
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = size_t{48} << 20;
        ::setrlimit(RLIMIT_DATA, &limit);
        float v = 0;
        rio::read_free_form(10, {&v}, true);
      },
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Buffer allocation failed\n\\? "
      "READ\\(UNIT=10,\\.\\.\\.\n$");
}

TEST_F(UnitTableDeath, TheReportComesAfterEveryOtherFileIsWrittenOut) {
  EXPECT_EXIT(
      {
        rio::open_unit(30, "pending");
        write_line(30, "written before the report");
        rio::open_unit(22, "/dev/full");
        write_line(22, "x");
      },
      ::testing::ExitedWithCode(255), "No space left on device");
  // The child shares this folder, so its file can be read here. The record was still waiting in
  // unit 30's block when unit 22 failed, and no CLOSE of unit 30 had been reached.
  EXPECT_EQ(slurp("pending"), " written before the report\n");
}

}  // namespace
