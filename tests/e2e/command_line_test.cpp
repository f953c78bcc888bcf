// The two arguments the tool answers without starting the dialogue; every
// other argument is ignored, as it always was.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

const std::string usage_first_line = " Usage: pdprofile [--help | --version]\n";
const std::string version_text = " pdprofile " PDPROFILE_VERSION "\n";

// Answers a dialogue would take: a profile written means the dialogue ran.
const std::string answers = "s\n0\n2\nstop\n";

TEST(CommandLine, HelpAndVersionAnswerWithoutTheDialogue) {
  enum class Shows { Usage, Version, Dialogue };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Shows shows;
  };
  const Case cases[] = {
      {"help", {"--help"}, Shows::Usage},
      {"version", {"--version"}, Shows::Version},
      {"the first of the two wins", {"--version", "--help"}, Shows::Version},
      {"after an ignored argument", {"run1", "--help"}, Shows::Usage},
      {"no argument", {}, Shows::Dialogue},
      {"a short option is ignored", {"-h"}, Shows::Dialogue},
      {"a longer word is ignored", {"--helpme"}, Shows::Dialogue},
      {"a bare word is ignored", {"version"}, Shows::Dialogue},
      {"case counts", {"--HELP"}, Shows::Dialogue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workdir dir;
    dir.write("s", "1 1\n");
    RunOptions options;
    options.args = c.args;
    ToolRun run = dir.run(answers, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.exists("s.prob"), c.shows == Shows::Dialogue);
    switch (c.shows) {
      case Shows::Usage:
        EXPECT_EQ(run.out.rfind(usage_first_line, 0), 0u) << run.out;
        break;
      case Shows::Version:
        EXPECT_EQ(run.out, version_text);
        break;
      case Shows::Dialogue:
        EXPECT_SAME_TEXT(run.out,
                         banner + pass(" input:   1.00000  1.00000\n") +
                             name_prompt + finished,
                         "stdout");
        break;
    }
  }
}

// What a newcomer needs to start: what is asked, what is written, where,
// the settings, and where to read more.
TEST(CommandLine, UsageNamesTheQuestionsTheFilesAndTheSettings) {
  Workdir dir;
  RunOptions options;
  options.args = {"--help"};
  ToolRun run = dir.run("", options);
  for (const char* part :
       {"sample file name", "xmin", "xmax", "NAME.prob", "stop",
        "current folder", "30 characters", "KORVEN_RT_FLAGS", "UMASK",
        "TABSIZE", "TMPDIR", "README.md"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
  // Every line a console record of its own, as the dialogue's are.
  for (const std::string& line : split_lines(run.out)) {
    EXPECT_EQ(line.rfind(' ', 0), 0u) << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(CommandLine, AnswerThatCannotBeWrittenEndsWithTheReport) {
  for (const char* arg : {"--help", "--version"}) {
    Workdir dir;
    test_support::ChildSetup setup;
    setup.argv = {"/bin/sh", "-c",
                  std::string("exec \"$0\" ") + arg + " > /dev/full",
                  PDPROFILE_EXE};
    setup.folder = dir.path();
    test_support::RunResult run = test_support::run_program(setup);
    EXPECT_EQ(
        run.err,
        lines({"? System Error:", std::string("? ") + std::strerror(ENOSPC),
               "? WRITE(UNIT=*,..."}))
        << arg;
    EXPECT_EQ(run.status, 255) << arg;
  }
}

}  // namespace
}  // namespace e2e
