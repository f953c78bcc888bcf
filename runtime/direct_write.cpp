/*
 * Hands write whatever a short count left over, until the text runs out or a call fails.
 */
#include "direct_write.h"

#include <unistd.h>

#include <cerrno>

namespace runtime {

void write_direct(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace runtime
