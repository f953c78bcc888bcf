// A profile that has several hard links is written in place in both modes,
// the dialogue and --range: afterwards its names are still one file, and
// every name reads the new profile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tool_runner.h"

namespace e2e {
namespace {

TEST(HardLinks, ALinkedProfileStaysOneFileWithTheNewRows) {
  struct Mode {
    const char* name;
    std::string input;
    std::vector<std::string> args;
  };
  for (const Mode& mode : {
           Mode{"the dialogue", "s\n0\n300\nstop\n", {}},
           Mode{"--range", "", {"--range", "0:300", "s"}},
       }) {
    // The profile the mode writes where nothing was before.
    Workdir fresh;
    fresh.write("s", "100 5\n200 8\n");
    RunOptions options;
    options.args = mode.args;
    ToolRun first = fresh.run(mode.input, options);
    ASSERT_EQ(first.status, 0) << mode.name << ": " << first.err;
    const std::string profile = fresh.read("s.prob");

    Workdir dir;
    dir.write("s", "100 5\n200 8\n");
    dir.write("s.prob", "old\n");
    ASSERT_EQ(::link(dir.file("s.prob").c_str(), dir.file("twin").c_str()), 0);
    ToolRun run = dir.run(mode.input, options);
    ASSERT_EQ(run.status, 0) << mode.name << ": " << run.err;
    struct stat prob {
    }, twin{};
    ASSERT_EQ(::stat(dir.file("s.prob").c_str(), &prob), 0);
    ASSERT_EQ(::stat(dir.file("twin").c_str(), &twin), 0);
    EXPECT_EQ(prob.st_ino, twin.st_ino) << mode.name << ": the link split";
    EXPECT_EQ(prob.st_nlink, 2u) << mode.name;
    EXPECT_EQ(dir.read("s.prob"), profile) << mode.name;
    EXPECT_EQ(dir.read("twin"), profile) << mode.name;
  }
}

}  // namespace
}  // namespace e2e
