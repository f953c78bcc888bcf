#include "block_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error_report.h"
#include "unit_table.h"

namespace rt {

int physical_write(fcb& f) {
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

int flush_output(fcb& f) {
  if (!f.dirty || f.fill == 0) {
    f.dirty = false;
    return 0;
  }
  return physical_write(f);
}

}  // namespace rt
