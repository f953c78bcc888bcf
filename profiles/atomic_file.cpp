#include "profiles/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "profiles/error.h"

namespace profiles {

namespace {

// A failed system call, carried to the one place that words the message.
struct SystemError {
  int code;
};

// The temporary file being written, for the signal handler to remove: an
// interrupted run leaves nothing behind either.
char pending_temp[PATH_MAX + 1];

extern "C" void remove_pending_temp(int sig) {
  if (pending_temp[0] != '\0') ::unlink(pending_temp);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Registers the temporary file with the handler for as long as it exists.
// Signals that were ignored (as under nohup) stay ignored.
class PendingTemp {
 public:
  explicit PendingTemp(const std::string& path) {
    if (path.size() <= PATH_MAX) {
      std::memcpy(pending_temp, path.c_str(), path.size() + 1);
    }
    struct sigaction remove {};
    remove.sa_handler = remove_pending_temp;
    sigemptyset(&remove.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN)
        ::sigaction(kStopSignals[i], &remove, nullptr);
    }
  }
  ~PendingTemp() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &old_[i], nullptr);
    }
    pending_temp[0] = '\0';
  }
  PendingTemp(const PendingTemp&) = delete;
  PendingTemp& operator=(const PendingTemp&) = delete;

 private:
  struct sigaction old_[std::size(kStopSignals)]{};
};

void write_all(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t put = ::write(fd, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemError{errno};
    }
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

// A pipe, a terminal or /dev/stdout cannot be replaced by a rename (and
// must not be: renaming over a device node would remove it): the plot is
// written straight into it.
void write_to_stream(const std::string& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError{errno};
  try {
    write_all(fd, content);
  } catch (const SystemError&) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw SystemError{errno};
}

void write_through_temp(const std::string& path, std::string_view content) {
  // The temporary name is short, so that it fits wherever `path` fits; the
  // rename is atomic only within one file system, hence the same folder.
  std::size_t slash = path.find_last_of('/');
  std::string folder =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temp = folder + ".pdtool-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw SystemError{errno};
  PendingTemp pending(temp);
  try {
    // mkstemp makes the file private; the plot gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) throw SystemError{errno};
    write_all(fd, content);
    if (::fsync(fd) != 0) throw SystemError{errno};
  } catch (const SystemError&) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw SystemError{err};
  }
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view content) {
  try {
    // A link is followed: the file it names is replaced, the link stays.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
      write_to_stream(target, content);
    } else {
      write_through_temp(target, content);
    }
  } catch (const SystemError& e) {
    throw Error("cannot write " + path + ": " + std::strerror(e.code));
  }
}

}  // namespace profiles
