// Unbuffered writes straight to a descriptor, for the texts the run-time
// itself shows (reports, warnings, prompts): retried until all is written;
// a text that cannot be shown at all is dropped.
#pragma once

#include <string_view>

namespace runtime {

void write_direct(int fd, std::string_view text);

}  // namespace runtime
