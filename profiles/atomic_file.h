// Output files written whole or not at all, so that a failed run never
// leaves half a file behind.
#pragma once

#include <string>
#include <string_view>

namespace profiles {

// Writes `content` to `path` all or nothing: into a temporary file in the
// same folder, flushed to disk, then renamed over `path` (over the file a
// symbolic link names, when `path` is one). On failure or an interrupting
// signal the temporary file is removed and any old file at `path` is left
// as it was; profiles::Error says why. An existing pipe or device (such as
// /dev/stdout) is written straight into instead.
void write_file_atomically(const std::string& path, std::string_view content);

}  // namespace profiles
