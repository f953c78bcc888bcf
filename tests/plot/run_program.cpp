/*
 * Runs a child program with its two output streams captured through pipes, and provides the
 * temporary folders that tests work in. The parent reads both pipes until they close or the time
 * is up, and only then collects the exit status. Setup errors in the parent are thrown, while
 * errors in the child before the program starts appear as status 126 or 127.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace plot_test {

RunResult run_program(const std::vector<std::string>& argv,
                      const std::string& folder, int limit_seconds) {
  int out_pipe[2], err_pipe[2];
  // The pipe ends close themselves at exec. The copies that dup2 puts on 1 and 2 don't inherit
  // that flag, so they are what the new program keeps.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // both sides, whichever runs first
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  RunResult result;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  // End of file arrives only once every write end is closed, which is why the parent closed its
  // own copies above. Both pipes are polled together, so a child that fills one can't block while
  // the parent waits on the other.
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buf[4096];
      ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(got));
      } else {
        ::close(fds[k].fd);
        // poll ignores negative descriptors, so a finished pipe keeps its place and the index
        // still matches its sink.
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TempFolder::TempFolder() {
  // mkdtemp fills in the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/pdplot-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure there instead of throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name,
                       const std::string& content) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

// A missing file reads as "", just like an empty one.
std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::exists(const std::string& name) const {
  struct stat st {};
  // lstat also finds a link whose target is gone.
  return ::lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> TempFolder::names() const {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    found.push_back(e.path().filename().string());
  }
  // The directory gives its entries in no fixed order; sorting lets tests compare whole lists.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace plot_test
