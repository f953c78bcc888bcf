// Output files written whole or not at all, so that a failed run never
// leaves half a file behind; a run with several outputs writes all or none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace profiles {

// One output of a run and what goes into it.
struct OutputFile {
  std::string path;
  std::string content;
  // The permission bits asked for when the file is new; the umask applies.
  unsigned new_file_mode = 0666;
};

// Writes every file all or nothing: each into a temporary file in its
// folder, flushed to disk, and only when every one is complete are they
// renamed over their paths. A path that is a symbolic link has the file
// it names replaced (the link stays, even when its file does not exist
// yet); a file replaced keeps its permission bits, a new one gets 0666
// less the umask. An existing pipe or device (such as /dev/stdout) is
// written straight into, after every other file is staged. On failure or
// an interrupting signal the temporary files are removed and every old
// file is left as it was; profiles::Error says why.
//
// The temporary files are named ".pdtool-PID-XXXXXX" after the process
// that writes them; one left by a run that was killed outright is removed
// by the next write into its folder once no process of that number runs.
//
// Many small files (an import's samples) may leave out the flush to disk of
// each: they are still whole or absent after any failure of the run, only
// not after a power cut.
void write_files_atomically(const std::vector<OutputFile>& files,
                            bool flush_to_disk = true);

// The most files one write_files_atomically takes.
inline constexpr std::size_t kMostFilesWrittenTogether = 4096;

// The same for one file.
void write_file_atomically(const std::string& path, std::string_view content,
                           bool flush_to_disk = true,
                           unsigned new_file_mode = 0666);

}  // namespace profiles
