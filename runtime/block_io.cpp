#include "block_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "error_report.h"
#include "unit_table.h"

namespace runtime {

namespace {

// The block out, and an existing longer file cut after its first write.
int write_block(fcb& f) {
  const unsigned char* p = f.block.data();
  size_t left = f.fill;
  f.fill = 0;
  f.pos = 0;
  f.dirty = false;
  while (left > 0) {
    ssize_t n = ::write(f.fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (f.truncate_pending) {
    // An existing longer file loses its old tail at the first write.
    f.truncate_pending = false;
    off_t reached = ::lseek(f.fd, 0, SEEK_CUR);
    struct stat st {};
    if (reached < 0 || ::fstat(f.fd, &st) != 0) {
      return static_cast<int>(RtCode::UnableToTruncate);
    }
    if (st.st_size > reached && ::ftruncate(f.fd, reached) != 0) {
      return static_cast<int>(RtCode::UnableToTruncate);
    }
  }
  return 0;
}

// A regular file written from its start is replaced whole: its records go
// to a temporary file beside it (the folder of the file a link names),
// renamed over it when the connection closes, so that a write that fails (a
// full disk) leaves the old file as it was. The old file's permission bits
// go with it. A file of several links stays written in place, since a
// rename would part the links, and so does one whose folder takes no new
// file. False where the file is written in place.
bool begin_replacement(fcb& f) {
  // A file made by the OPEN has nothing to keep; one the system gave no
  // write access to fails at this write as before.
  int access = ::fcntl(f.fd, F_GETFL);
  if (!f.existed || access < 0 || (access & O_ACCMODE) == O_RDONLY) {
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      ::lseek(f.fd, 0, SEEK_CUR) != 0) {
    return false;
  }
  std::string target = f.name;
  if (char* real = ::realpath(f.name.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::size_t slash = target.find_last_of('/');
  std::string temp =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  temp += ".pdtool-" + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  if (::fchmod(fd, st.st_mode & 07777) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  f.replaced_fd = f.fd;
  f.fd = fd;
  f.temp_name = temp;
  f.replaced_name = target;
  return true;
}

}  // namespace

int physical_write(fcb& f) {
  if (f.truncate_pending && begin_replacement(f)) f.truncate_pending = false;
  int failure = write_block(f);
  if (failure != 0) f.write_failed = true;
  return failure;
}

int finish_replacement(fcb& f, bool keep) {
  int failure = 0;
  if (keep && ::rename(f.temp_name.c_str(), f.replaced_name.c_str()) != 0) {
    failure = errno;
  }
  if (!keep || failure != 0) ::unlink(f.temp_name.c_str());
  ::close(f.replaced_fd);
  f.replaced_fd = -1;
  f.temp_name.clear();
  return failure;
}

int flush_output(fcb& f) {
  if (!f.dirty || f.fill == 0) {
    f.dirty = false;
    return 0;
  }
  return physical_write(f);
}

}  // namespace runtime
