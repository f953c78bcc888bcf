#include "e2e/tool_runner.h"

#include "file_text.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

using testing_files::slurp;
using testing_files::spill;

constexpr uid_t nobody = 65534;

}  // namespace

Workdir::Workdir() {
  char pattern[] = "/tmp/pdprofile-e2e-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

Workdir::~Workdir() {
  // Folders a test made unwritable must become writable to be removed.
  std::error_code ignored;
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0777);
  }
  std::filesystem::remove_all(path_, ignored);
}

void Workdir::write(const std::string& name, const std::string& content) const {
  spill(file(name), content);
}

std::string Workdir::read(const std::string& name) const {
  return slurp(file(name));
}

bool Workdir::exists(const std::string& name) const {
  struct stat st {};
  return ::lstat(file(name).c_str(), &st) == 0;
}

mode_t Workdir::mode(const std::string& name) const {
  struct stat st {};
  ::stat(file(name).c_str(), &st);
  return st.st_mode & 07777;
}

void Workdir::make_folder(const std::string& name) const {
  if (::mkdir(file(name).c_str(), 0755) != 0) {
    throw std::runtime_error("mkdir failed: " + name);
  }
}

void Workdir::set_mode(const std::string& name, mode_t bits) const {
  if (::chmod(file(name).c_str(), bits) != 0) {
    throw std::runtime_error("chmod failed: " + name);
  }
}

void Workdir::symlink(const std::string& name, const std::string& target) const {
  if (::symlink(target.c_str(), file(name).c_str()) != 0) {
    throw std::runtime_error("symlink failed: " + name);
  }
}

ToolRun Workdir::run(const std::string& input, const RunOptions& options) const {
  std::string in_path = path_ + "/.stdin";
  std::string out_path = path_ + "/.stdout";
  std::string err_path = path_ + "/.stderr";
  spill(in_path, input);
  if (options.as_unprivileged) {
    ::chmod(path_.c_str(), 0777);
    ::chmod(in_path.c_str(), 0644);
  }
  pid_t child = ::fork();
  if (child == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(path_.c_str()) != 0) ::_exit(126);
    ::umask(options.umask);
    for (const char* name : {"KORVEN_RT_FLAGS", "UMASK", "TABSIZE", "TMPDIR"}) {
      ::unsetenv(name);
    }
    for (const auto& [name, value] : options.env) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.address_space_limit != 0) {
      rlimit limit;
      limit.rlim_cur = limit.rlim_max = options.address_space_limit;
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.as_unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 ||
          ::setuid(nobody) != 0) {
        ::_exit(125);
      }
    }
    ::execl(PDPROFILE_EXE, "pdprofile", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  ToolRun result;
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

std::string Workdir::fixture(const std::string& name) {
  return slurp(std::string(FIXTURE_DIR) + "/" + name);
}

std::string lines(std::initializer_list<std::string> each) {
  std::string text;
  for (const std::string& line : each) text += line + "\n";
  return text;
}

std::string first_difference(const std::string& actual,
                             const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string line_a;
  std::string line_e;
  for (int line = 1;; ++line) {
    bool more_a = static_cast<bool>(std::getline(a, line_a));
    bool more_e = static_cast<bool>(std::getline(e, line_e));
    if (!more_a && !more_e) return "texts differ only in their last line end";
    if (!more_a || !more_e || line_a != line_e) {
      return "line " + std::to_string(line) + ": got \"" +
             (more_a ? line_a : "<end>") + "\", want \"" +
             (more_e ? line_e : "<end>") + "\"";
    }
  }
}

}  // namespace e2e
