#include "profiles/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "profiles/error.h"

namespace profiles {

namespace {

// A failed system call, carried to the one place that words the message.
struct SystemError {
  int code;
};

constexpr std::string_view kTempPrefix = ".pdtool-";
constexpr std::size_t kMostPending = kMostFilesWrittenTogether;

// The temporary files being written, for the signal handler to remove: an
// interrupted run leaves nothing behind either. A plain array of names,
// made for the files of one write (the handler may touch nothing else),
// set before the handler is installed and dropped after it is gone.
constexpr std::size_t kNameRoom = PATH_MAX + 1;
char* volatile pending_temps = nullptr;
volatile std::size_t pending_slots = 0;

extern "C" void remove_pending_temps(int sig) {
  for (std::size_t i = 0; i < pending_slots; ++i) {
    const char* temp = pending_temps + i * kNameRoom;
    if (temp[0] != '\0') ::unlink(temp);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler stays installed while any temporary file of the run exists.
// Signals that were ignored (as under nohup) stay ignored.
class SignalGuard {
 public:
  explicit SignalGuard(std::size_t slots)
      : names_(std::make_unique<char[]>(slots * kNameRoom)) {
    pending_temps = names_.get();
    pending_slots = slots;
    struct sigaction remove {};
    remove.sa_handler = remove_pending_temps;
    sigemptyset(&remove.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN)
        ::sigaction(kStopSignals[i], &remove, nullptr);
    }
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &old_[i], nullptr);
    }
    pending_slots = 0;
    pending_temps = nullptr;
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction old_[std::size(kStopSignals)]{};
  std::unique_ptr<char[]> names_;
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
// must not be: renaming over a device node would remove it): it is written
// straight into.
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

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a path names, through any chain of links: the file a link
// names is replaced, the link stays, also when that file is still to be
// made. A pipe or a device is written through the path as given (the links
// of /dev/stdout lead to no name).
std::string target_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return path;
    std::unique_ptr<char, void (*)(void*)> real(
        ::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
  }
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return target;
    }
    char link[PATH_MAX + 1];
    ssize_t n = ::readlink(target.c_str(), link, PATH_MAX);
    if (n <= 0) throw SystemError{errno};
    std::string_view to(link, static_cast<std::size_t>(n));
    std::size_t slash = target.find_last_of('/');
    if (to.front() == '/' || slash == std::string::npos) {
      target.assign(to);
    } else {
      target.resize(slash + 1);
      target.append(to);
    }
  }
  throw SystemError{ELOOP};
}

// Temporary files of runs that were killed outright (no handler ran) are
// removed once their process is gone.
void remove_stale_temps(const std::string& folder) {
  // Once a folder a run: an import writes thousands of files into one.
  static std::set<std::string> swept;
  if (!swept.insert(folder).second) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(
      ::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) continue;
    std::string_view rest = name.substr(kTempPrefix.size());
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) continue;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9' || pid > 1000000000L) {
        pid = 0;
        break;
      }
      pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink((folder + std::string(name)).c_str());
    }
  }
}

// One output on its way: a temporary file beside its target, or a stream.
struct Staged {
  std::string path;    // as given, for messages
  std::string target;  // the file replaced
  std::string temp;    // empty for a stream
  bool stream = false;
};

void stage(Staged& s, std::string_view content, unsigned new_file_mode,
           std::size_t slot, bool flush) {
  struct stat st {};
  bool exists = ::stat(s.target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    s.stream = true;
    return;
  }
  // The temporary name is short, so that it fits wherever the target fits;
  // the rename is atomic only within one file system, hence the same folder.
  std::string folder = folder_of(s.target);
  remove_stale_temps(folder);
  std::string temp = folder + std::string(kTempPrefix) +
                     std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw SystemError{errno};
  s.temp = temp;
  if (temp.size() <= PATH_MAX) {
    std::memcpy(pending_temps + slot * kNameRoom, temp.c_str(),
                temp.size() + 1);
  }
  try {
    // mkstemp makes the file private: a replaced file keeps its bits, a
    // new one gets the usual ones.
    mode_t mode = 0;
    if (exists && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = static_cast<mode_t>(new_file_mode) & ~mask;
    }
    if (::fchmod(fd, mode) != 0) throw SystemError{errno};
    write_all(fd, content);
    if (flush && ::fsync(fd) != 0) throw SystemError{errno};
  } catch (const SystemError&) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw SystemError{errno};
}

}  // namespace

void write_files_atomically(const std::vector<OutputFile>& files,
                            bool flush_to_disk) {
  if (files.size() > kMostPending) {
    throw Error("cannot write more than " + std::to_string(kMostPending) +
                " files in one run");
  }
  SignalGuard guard(files.size());
  std::vector<Staged> staged(files.size());
  std::size_t at = 0;
  auto remove_temps = [&] {
    for (const Staged& s : staged) {
      if (!s.temp.empty()) ::unlink(s.temp.c_str());
    }
  };
  try {
    for (; at < files.size(); ++at) {
      staged[at].path = files[at].path;
      staged[at].target = target_of(files[at].path);
      stage(staged[at], files[at].content, files[at].new_file_mode, at,
            flush_to_disk);
    }
    for (at = 0; at < files.size(); ++at) {
      if (staged[at].stream)
        write_to_stream(staged[at].target, files[at].content);
    }
    for (at = 0; at < files.size(); ++at) {
      if (staged[at].stream) continue;
      if (::rename(staged[at].temp.c_str(), staged[at].target.c_str()) != 0) {
        throw SystemError{errno};
      }
      staged[at].temp.clear();
    }
  } catch (const SystemError& e) {
    remove_temps();
    throw Error("cannot write " + files[at].path + ": " +
                std::strerror(e.code));
  }
}

void write_file_atomically(const std::string& path, std::string_view content,
                           bool flush_to_disk, unsigned new_file_mode) {
  write_files_atomically({{path, std::string(content), new_file_mode}},
                         flush_to_disk);
}

}  // namespace profiles
