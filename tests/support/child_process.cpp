/*
 * The parent does all the preparing: run_program turns the setup into argument and environment
 * arrays, an input descriptor and two pipes, then forks. The child only wires descriptors, applies
 * limits, drops privileges and executes the program. The parent drains both pipes through collect
 * and then reaps the child through wait_for, both working against one deadline. Draining comes
 * first because a child blocked on a full pipe would never exit.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

constexpr uid_t kNobody = 65534;

using Clock = std::chrono::steady_clock;

// Standard input as an unlinked temporary file, so that the child reads a
// regular file and no name is left anywhere.
int input_file(const std::optional<std::string>& input) {
  // No input and an empty string both give the child an immediate end of file, the first from
  // /dev/null, the second from an empty temporary file.
  if (!input) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  char pattern[] = "/tmp/pdprofile-input-XXXXXX";
  const int fd = ::mkostemp(pattern, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp failed");
  ::unlink(pattern);
  size_t done = 0;
  while (done < input->size()) {
    const ssize_t n = ::write(fd, input->data() + done, input->size() - done);
    if (n <= 0) throw std::runtime_error("cannot write the child's input");
    done += static_cast<size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  // The child's copy of this descriptor shares its offset, so without the rewind the program would
  // start reading at the end.
  return fd;
}

// The parent's environment without the names the run unsets or sets, then
// the names it sets.
std::vector<std::string> child_environment(const ChildSetup& setup) {
  auto replaced = [&](std::string_view name) {
    return std::find(setup.unset_env.begin(), setup.unset_env.end(), name) !=
               setup.unset_env.end() ||
           std::any_of(setup.env.begin(), setup.env.end(),
                       [&](const auto& set) { return set.first == name; });
  };
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // For HOME=/root the name compared is HOME; an entry without an equals sign is compared whole.
    if (!replaced(entry.substr(0, entry.find('='))))
      entries.emplace_back(entry);
  }
  // Added after the filter, so a name listed in both unset_env and env ends up set.
  for (const auto& [name, value] : setup.env)
    entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings of texts, which must outlive them and stay unchanged. exec
// finds the end of the list by the closing null.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side: system calls only, everything else is made before fork.
[[noreturn]] void become_child(const ChildSetup& setup, int in, int out,
                               int err, char* const* args, char* const* env) {
  ::setpgid(0, 0);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // _exit leaves without flushing stdio buffers copied from the parent. Status 126 means the
  // folder could not be entered, 125 that privileges could not be dropped, 127 that the program
  // could not be executed.
  if (!setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0) ::_exit(126);
  if (setup.umask) ::umask(*setup.umask);
  if (setup.address_space_limit != 0) {
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = setup.address_space_limit;
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (setup.file_size_limit != 0) {
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = setup.file_size_limit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  }
  // Groups go before the user: once setuid has given up root, the process may no longer change
  // them.
  if (setup.as_unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
        ::setuid(kNobody) != 0) {
      ::_exit(125);
    }
  }
  ::execvpe(args[0], args, env);
  ::_exit(127);
}

// Both pipes drained until the child closes them or the deadline passes.
bool collect(int out_fd, int err_fd, RunResult& result,
             Clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  bool in_time = true;
  while (open_count > 0) {
    // Recomputed on each turn, so that steady output cannot stretch the limit. A remainder of 0.4
    // ms truncates to 0 and counts as late.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) {
      in_time = false;
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      char buf[65536];
      const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[k]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        // poll skips negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  return in_time;
}

// The child's exit status; killed with its group once the deadline passes.
int wait_for(pid_t pid, Clock::time_point deadline, bool& timed_out) {
  int status = 0;
  for (;;) {
    // Before the timeout this returns 0 at once while the child runs; after the kill it may block,
    // since the child is bound to end.
    const pid_t done = ::waitpid(pid, &status, timed_out ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    // Reached when a child has closed both outputs but goes on running.
    if (!timed_out && Clock::now() >= deadline) {
      timed_out = true;
      ::kill(-pid, SIGKILL);
    } else if (!timed_out) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult run_program(const ChildSetup& setup) {
  if (setup.argv.empty()) throw std::invalid_argument("no program to run");
  std::vector<std::string> arg_texts = setup.argv;
  std::vector<std::string> env_texts = child_environment(setup);
  const std::vector<char*> args = pointers_to(arg_texts);
  const std::vector<char*> env = pointers_to(env_texts);
  if (setup.as_unprivileged && !setup.folder.empty()) {
    // The unprivileged child must be able to write in its folder.
    ::chmod(setup.folder.c_str(), 0777);
  }

  const int in = input_file(setup.input);
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Taken once, before the fork, so that reading and waiting share the limit instead of getting
  // one each.
  const auto deadline =
      Clock::now() + std::chrono::seconds(setup.limit_seconds);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    become_child(setup, in, out_pipe[1], err_pipe[1], args.data(), env.data());
  }
  ::setpgid(pid, pid);  // on both sides, whichever runs first
  ::close(in);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  RunResult result;
  result.timed_out = !collect(out_pipe[0], err_pipe[0], result, deadline);
  // The negative pid addresses the whole process group, so helpers the program started die with
  // it. The kill must precede wait_for, which blocks when timed_out is already set.
  if (result.timed_out) ::kill(-pid, SIGKILL);
  result.status = wait_for(pid, deadline, result.timed_out);
  return result;
}

RunResult run_program(const std::vector<std::string>& argv,
                      const std::string& folder, int limit_seconds) {
  ChildSetup setup;
  setup.argv = argv;
  setup.folder = folder;
  setup.limit_seconds = limit_seconds;
  return run_program(setup);
}

}  // namespace test_support
