// Every prompt reaches a pipe before the tool waits for its answer: the test
// answers only what it has already seen.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

struct Step {
  std::string prompt;  // what the tool must have shown before the answer
  std::string answer;
};

struct PipeRun {
  std::string seen;  // all the tool wrote
  int status = -1;
};

// Runs the tool in dir on pipes, giving each answer only once its prompt has
// arrived, and closing the tool's input after the last.
PipeRun run_on_pipes(const Workdir& dir, const std::vector<Step>& steps,
                     const std::string& last_text) {
  PipeRun result;
  int to_tool[2];
  int from_tool[2];
  if (::pipe(to_tool) != 0 || ::pipe(from_tool) != 0) return result;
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
  for (const Step& step : steps) {
    if (!read_until(from_tool[0], result.seen, step.prompt)) {
      ADD_FAILURE() << "no prompt before the answer; so far: " << result.seen;
      ::kill(child, SIGKILL);
      break;
    }
    EXPECT_EQ(::write(to_tool[1], step.answer.data(), step.answer.size()),
              static_cast<ssize_t>(step.answer.size()));
  }
  EXPECT_TRUE(read_until(from_tool[0], result.seen, last_text)) << result.seen;
  ::close(to_tool[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(from_tool[0]);
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(ConsolePipe, PromptsArriveBeforeEachAnswerIsRead) {
  struct Case {
    const char* name;
    std::string end;    // of each answer
    std::string after;  // sent before the next answer, once its prompt has come
  };
  // A CR LF split over two writes: the tool must not wait for the LF, which
  // then belongs to the answer before.
  const Case cases[] = {{"LF", "\n", ""},
                        {"CR, its LF after the next prompt", "\r", "\n"}};
  for (const Case& c : cases) {
    Workdir dir;
    dir.write("s", "1 1\n");
    PipeRun run = run_on_pipes(
        dir,
        {
            {banner + name_prompt, "s" + c.end},
            {" Enter minimum x value (xmin):\n", c.after + "0" + c.end},
            {" Enter maximum x value (xmax):\n", c.after + "2" + c.end},
            {done + name_prompt, c.after + "stop" + c.end},
        },
        finished);
    EXPECT_EQ(run.seen, banner + pass(" input:   1.00000  1.00000\n") +
                            name_prompt + finished)
        << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
  }
}

}  // namespace
}  // namespace e2e
