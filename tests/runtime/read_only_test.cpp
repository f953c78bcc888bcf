// A unit that is only read: its file opened for reading alone, so that a
// pipe meets its end once its writer is gone, a connection that may not be
// written, and the records it keeps for a checker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_text.h"
#include "record_io.h"
#include "unit_folder.h"

namespace {

// Failures come back as exceptions, as to the suite's sample reader.
class ReadOnly : public runtime_test::UnitFolder {
 protected:
  void SetUp() override {
    UnitFolder::SetUp();
    rio::set_failures_throw(true);
  }
  void TearDown() override {
    rio::set_failures_throw(false);
    UnitFolder::TearDown();
  }
};

// The read end of a pipe whose writer has closed it, named as /dev/fd/N:
// opened for reading and writing, the reader would be a writer of its own
// and wait for ever; the child that reads it is ended after 10 s.
TEST_F(ReadOnly, APipeMeetsItsEndWhenItsWriterIsGone) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string data = "1 2\n3 4\n";
  ASSERT_EQ(::write(ends[1], data.data(), data.size()),
            static_cast<ssize_t>(data.size()));
  ::close(ends[1]);
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    rio::open_unit(10, "/dev/fd/" + std::to_string(ends[0]), "OLD",
                   rio::Action::Read);
    float v = 0, e = 0;
    int pairs = 0;
    while (rio::read_free_form(10, {&v, &e}, true) == rio::kReadOk) ++pairs;
    ::_exit(pairs);
  }
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the reader waited for ever";
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(ReadOnly, AUnitOnlyReadMayNotBeWritten) {
  test_support::spill("s", "1 2\n");
  rio::open_unit(10, "s", "OLD", rio::Action::Read);
  try {
    rio::write_free_form(10, {rio::text("x")});
    ADD_FAILURE() << "written";
  } catch (const rio::ReadFailure& failure) {
    EXPECT_EQ(failure.message, "File not open for write");
  }
  rio::close_unit(10);
  EXPECT_EQ(test_support::slurp("s"), "1 2\n");
}

// The records a checker is given: every record read but those of blanks
// alone, with their lines, tabs expanded, each once.
TEST_F(ReadOnly, KeptRecordsAreTheLinesReadThatHoldAnything) {
  test_support::spill("s", "1\n\n  \n2\t3\n, 4 5\n");
  rio::open_unit(10, "s", "OLD", rio::Action::Read);
  rio::keep_records(10, true);
  float a = 0, b = 0;
  ASSERT_EQ(rio::read_free_form(10, {&a, &b}, true), rio::kReadOk);
  std::vector<rio::RecordPlace> kept = rio::take_kept_records(10);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].line, 1);
  EXPECT_EQ(kept[0].text, "1");
  EXPECT_EQ(kept[1].line, 4);
  EXPECT_EQ(kept[1].text, "2       3");
  EXPECT_TRUE(rio::take_kept_records(10).empty());
  ASSERT_EQ(rio::read_free_form(10, {&a, &b}, true), rio::kReadOk);
  kept = rio::take_kept_records(10);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].line, 5);
  rio::close_unit(10);
}

}  // namespace
