// Reports, the stop, the message table, the floating-point environment of a
// statement, and the statement lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "error_report.h"
#include "record_io.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace {

TEST(MessageTable, HoldsEveryTextTheToolCanMeet) {
  struct Row {
    runtime::RtCode code;
    const char* text;
  };
  const Row rows[] = {
      {runtime::RtCode::NotOpenForRead, "File not open for read"},
      {runtime::RtCode::NotOpenForWrite, "File not open for write"},
      {runtime::RtCode::BufferAllocation, "Buffer allocation failed"},
      {runtime::RtCode::BadIolistSpecifier, "Bad iolist specifier"},
      {runtime::RtCode::ReadPastEndOfFile, "Attempt to read past end of file"},
      {runtime::RtCode::BadFileSpecification, "Bad file specification"},
      {runtime::RtCode::IllegalNumericCharacter,
       "Illegal character in numeric input"},
      {runtime::RtCode::UnableToTruncate,
       "Unable to truncate file after rewind, backspace, or endfile"},
      {runtime::RtCode::IllegalUnit, "Unconnected or illegal unit specified"},
      {runtime::RtCode::OpenSpecsMismatch,
       "Specifications in OPEN statement must match currently open file"},
      {runtime::RtCode::NewForExistingFile,
       "Status 'NEW' specified for an existing file"},
      {runtime::RtCode{10038}, "Attempt to read past end of record"},
      {runtime::RtCode{10060},
       "Attempt to write a record longer than specified record length"},
      {runtime::RtCode::RuntimeAllocation, "Runtime memory allocation fails"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(runtime::io_message(static_cast<int>(row.code)), row.text);
  }
  // Each of the 76 codes from 10000 to 10075 must have some text, so a hole in the table shows
  // even where no row above names the code.
  for (int code = 10000; code < 10076; ++code) {
    EXPECT_FALSE(runtime::io_message(code).empty()) << code;
  }
  // Anything else is a system error number.
  EXPECT_TRUE(runtime::io_message(9999).empty());
  EXPECT_TRUE(runtime::io_message(10076).empty());
  EXPECT_TRUE(runtime::io_message(2).empty());
}

TEST(ReportDeath, ConsoleEndOfInputNamesTheDefaultUnit) {
  // The statement runs in a child process, so standard input is replaced there alone. /dev/null
  // ends at once, and the report writes the default unit as * instead of a number.
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "r", stdin);
        char field[30];
        rio::read_character_field(rio::kDefaultUnit, field, 30);
      },
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Attempt to read past end of file\n"
      "\\? READ\\(UNIT=\\*,\\.\\.\\.\n$");
}

TEST(ReportDeath, OutsideAStatementThereIsNoUnitLine) {
  // No statement has begun here, so the report has to end after its second line, which the closing
  // $ of the pattern demands.
  EXPECT_EXIT(
      runtime::_lerror(runtime::RtCode::RuntimeAllocation),
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Runtime memory allocation fails\n$");
}

TEST(StopDeath, StopTextsAndStatus) {
  struct Case {
    bool print_stop;
    std::string code;
    const char* error_text;
  };
  // Without the option a single blank prints nothing, while two blanks are printed as they stand.
  // With it the code follows the word, and an empty code leaves off the blank too: " STOP" against
  // " STOP " for one blank.
  const Case cases[] = {
      {false, " ", "^$"},
      {true, " ", "^ STOP \n$"},
      {true, "", "^ STOP\n$"},
      {false, "7", "^7\n$"},
      {true, "done", "^ STOP done\n$"},
      {false, "  ", "^  \n$"},
  };
  for (const Case& c : cases) {
    // Options are read once a run, so they are read before the flag is set by hand; a first read
    // later on could put the environment's choice over it.
    EXPECT_EXIT(
        {
          runtime::read_options_once();
          runtime::print_stop_var = c.print_stop;
          rio::stop_run(c.code);
        },
        ::testing::ExitedWithCode(0), c.error_text)
        << c.print_stop << " '" << c.code << "'";
  }
}

TEST(StopDeath, EveryFileIsWrittenOutAtTheStop) {
  char path[] = "/tmp/pdprofile-stop-XXXXXX";
  ::close(::mkstemp(path));
  // No CLOSE comes before the stop, so the record can reach the file only through stop_run. The
  // parent then reads it under the path that mkstemp filled in.
  EXPECT_EXIT(
      {
        rio::open_unit(40, path);
        rio::write_free_form(40, {rio::text("last words")});
        rio::stop_run(" ");
      },
      ::testing::ExitedWithCode(0), "^$");
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, " last words");
  std::remove(path);
}

TEST(FloatingPointEnvironment, StatementsRestoreTheCallersSettingsAndFlags) {
  char path[] = "/tmp/pdprofile-fenv-XXXXXX";
  ::close(::mkstemp(path));
  rio::open_unit(41, path);
  // The caller's state is made unlike the default in two ways, upward rounding and one raised
  // flag, so that a statement which resets either shows.
  std::fesetround(FE_UPWARD);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);
  // 2/3 rounds differently upward; the text must not.
  volatile float two = 2.0f;
  float two_thirds_nearest = 0.666666686534881f;
  // 1e-45f becomes the smallest subnormal float, 2^-149, and twice that is exact, so the product
  // raises no flag of its own.
  rio::write_free_form(
      41, {rio::real(two_thirds_nearest), rio::real(1e-45f * two)});
  // Both are taken before the mode is put back and before the CLOSE, so they show what the WRITE
  // left behind.
  int round_after = std::fegetround();
  int flags_after = std::fetestexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  rio::close_unit(41);
  EXPECT_EQ(round_after, FE_UPWARD);
  EXPECT_EQ(flags_after, FE_DIVBYZERO);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "   0.666667  2.802597E-45");
  std::remove(path);
}

TEST(StatementLock, ConcurrentStatementsGiveWholeRecords) {
  char path[] = "/tmp/pdprofile-lock-XXXXXX";
  ::close(::mkstemp(path));
  rio::open_unit(42, path);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        rio::write_free_form(
            42, {rio::text("thread"), rio::integer(t), rio::real(1.5f)});
      }
    });
  }
  for (std::thread& w : writers) w.join();
  rio::close_unit(42);
  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // Nine characters of " thread  ", one digit for the thread and nine of "  1.50000" make 19, so
    // a torn or mixed record fails here. Four threads of 2000 records make the 8000 below.
    ASSERT_TRUE(line.size() == 19 && line.rfind(" thread  ", 0) == 0 &&
                line.substr(10) == "  1.50000")
        << line;
    ++count;
  }
  EXPECT_EQ(count, 8000);
  std::remove(path);
}

}  // namespace
