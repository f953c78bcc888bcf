// Options that only show on units used without an OPEN, which the tool never
// does: unit 9 on the console, default file names, the file name prompt.
// Each case runs in a fresh process, since options are read once a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_text.h"
#include "record_io.h"

namespace {

using test_support::slurp;

// In a new folder, with the options set and standard input and output on
// files; then one write to the unit. Exits 0 when check() holds.
[[noreturn]] void run_case(const char* flags, int32_t unit,
                           const std::string& input,
                           bool (*check)(const std::string& console)) {
  char pattern[] = "/tmp/pdprofile-implicit-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::_Exit(3);
  ::setenv("KORVEN_RT_FLAGS", flags, 1);
  std::ofstream("stdin.txt") << input;
  int in = ::open("stdin.txt", O_RDONLY);
  int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  rio::write_free_form(unit, {rio::text("x")});
  rio::close_unit(unit);
  bool holds = check(slurp("stdout.txt"));
  std::filesystem::remove_all(pattern);
  std::_Exit(holds ? 0 : 1);
}

class ImplicitOpen : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ImplicitOpen, UnitNineIsTheConsoleOnlyWithItsOption) {
  EXPECT_EXIT(run_case("-connectunit9", 9, "",
                       [](const std::string& console) {
                         return console == " x\n" &&
                                ::access("fort.9", F_OK) != 0;
                       }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_case("-connectunit9 -nounit9", 9, "",
                       [](const std::string& console) {
                         return console.empty() && slurp("fort.9") == " x\n";
                       }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(ImplicitOpen, DefaultFileNames) {
  struct Case {
    const char* flags;
    const char* file;
  };
  const Case cases[] = {
      {"", "fort.33"},
      {"-vaxnames", "FOR033.DAT"},
      {"-unixnames", "fort.33"},
      {"-vaxnames -unixnames", "fort.33"},
      {"-unixnames -vaxnames", "fort.33"},  // unix names win either way
  };
  for (const Case& c : cases) {
    static const char* expected_file;
    expected_file = c.file;
    EXPECT_EXIT(run_case(c.flags, 33, "",
                         [](const std::string&) {
                           return slurp(expected_file) == " x\n";
                         }),
                ::testing::ExitedWithCode(0), "")
        << c.flags;
  }
}

TEST_F(ImplicitOpen, TheEnvironmentIsReadOnceARun) {
  EXPECT_EXIT(
      {
        char pattern[] = "/tmp/pdprofile-once-XXXXXX";
        if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0)
          std::_Exit(3);
        ::unsetenv("KORVEN_RT_FLAGS");
        ::setenv("UMASK", "600", 1);
        ::umask(0);
        rio::open_unit(35, "first");  // the options are read here
        ::setenv("KORVEN_RT_FLAGS", "-printstop", 1);
        ::setenv("UMASK", "666", 1);
        rio::open_unit(36, "second");
        struct stat st {};
        ::stat("second", &st);
        std::filesystem::remove_all(pattern);
        if ((st.st_mode & 0777) != 0600) std::_Exit(1);
        rio::stop_run(" ");  // no " STOP ": the option came too late
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(ImplicitOpen, FilePromptAsksForTheName) {
  EXPECT_EXIT(
      run_case(
          "-fileprompt", 34, "chosen name\nrest\n",
          [](const std::string& console) {
            return console ==
                       "QORVATH I/O LIBRARY - file name needed on implicit "
                       "open\nUnit 34? " &&
                   slurp("chosen name") == " x\n";
          }),
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      run_case("-fileprompt", 34, "", [](const std::string&) { return true; }),
      ::testing::ExitedWithCode(255),
      "^\\? QORVATH Runtime Error:\n\\? Bad file specification\n"
      "\\? WRITE\\(UNIT=34,\\.\\.\\.\n$");
}

}  // namespace
