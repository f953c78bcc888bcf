/*
 * Locks a file inside the folder and deletes it on release. The constructor opens, locks, then
 * checks that the path still names the locked file, starting over if not. It may also return
 * without the lock, which held() tells.
 */
#include "writing/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "writing/atomic_file.h"

namespace writing {

namespace {

constexpr const char* kLockName = ".pdtool.lock";

}  // namespace

FolderLock::FolderLock(const std::string& folder,
                       const std::function<bool()>& stop, const Note& note)
    : path_(folder + kLockName) {
#ifdef F_OFD_SETLKW
  const int wait = F_OFD_SETLKW, try_once = F_OFD_SETLK;
#else
  const int wait = F_SETLKW, try_once = F_SETLK;
#endif
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    fd_ = Fd(
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd_.fd < 0) return;
    // Zeroed start and length cover the whole file, and open file description locks require a zero
    // l_pid.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Blocking in fcntl would leave stop unasked, so with a stop the lock is polled, at pauses
    // growing from 1 to 20 milliseconds.
    int result = ::fcntl(fd_.fd, stop ? try_once : wait, &lock);
    if (result == 0) {
      struct stat held {
      }, named{};
      if (::fstat(fd_.fd, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        held_ = true;
        return;
      }
      continue;  // removed by the run that had it
    }
    if (errno == EINTR || errno == EAGAIN || errno == EACCES) {
      if (stop && stop()) throw WriteStopped("stopped");
      if (errno != EINTR) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
      }
      continue;
    }
    tell(note, "cannot lock " + path_ + " (" + std::strerror(errno) +
                   "): written without waiting for other runs");
    return;
  }
}

FolderLock::~FolderLock() {
  // fd_ is closed after this body, so the name is gone before the lock is free.
  if (held_) ::unlink(path_.c_str());
}

}  // namespace writing
