// Every prompt reaches a pipe before the tool waits for its answer: the test
// answers only what it has already seen.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/console_text.h"
#include "e2e/tool_runner.h"

namespace e2e {
namespace {

// Reads from fd until the text ends with want; false after a quiet 10 s.
bool read_until(int fd, std::string& seen, const std::string& want) {
  while (seen.size() < want.size() ||
         seen.compare(seen.size() - want.size(), want.size(), want) != 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

TEST(ConsolePipe, PromptsArriveBeforeEachAnswerIsRead) {
  Workdir dir;
  dir.write("s", "1 1\n");
  int to_tool[2];
  int from_tool[2];
  ASSERT_EQ(::pipe(to_tool), 0);
  ASSERT_EQ(::pipe(from_tool), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(to_tool[0], 0);
    ::dup2(from_tool[1], 1);
    ::close(to_tool[1]);
    ::close(from_tool[0]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(PDPROFILE_EXE, "pdprofile", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_tool[0]);
  ::close(from_tool[1]);
  std::string seen;
  struct Step {
    std::string prompt;
    std::string answer;
  };
  const Step steps[] = {
      {banner + name_prompt, "s\n"},
      {" Enter minimum x value (xmin):\n", "0\n"},
      {" Enter maximum x value (xmax):\n", "2\n"},
      {done + name_prompt, "stop\n"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(read_until(from_tool[0], seen, step.prompt))
        << "no prompt before the answer; so far: " << seen;
    ASSERT_EQ(::write(to_tool[1], step.answer.data(), step.answer.size()),
              static_cast<ssize_t>(step.answer.size()));
  }
  EXPECT_TRUE(read_until(from_tool[0], seen, finished));
  ::close(to_tool[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(from_tool[0]);
  EXPECT_EQ(seen, banner + pass(" input:   1.00000  1.00000\n") + name_prompt + finished);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace e2e
