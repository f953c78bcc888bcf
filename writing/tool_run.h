// The end of a companion tool's run: its body's exit status, or a one-line
// message "TOOL: ..." on standard error and status 1 for any failure; and
// the files of the run, written so that a signal to stop leaves them whole.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "suite/error.h"
#include "writing/atomic_file.h"

namespace writing {

// Messages name files, and a file name may hold any byte: the message stays
// on one line.
inline std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return text;
}

// Everything written to standard output so far, written out: a write that
// failed (a full disk, /dev/full) fails the run.
inline void finish_standard_output() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    int err = errno;
    throw suite::Error(
        std::string("cannot write to standard output") +
        (err != 0 ? std::string(": ") + std::strerror(err) : ""));
  }
}

// A text, such as a table or the help, to standard output.
inline void write_standard_output(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    int err = errno;
    throw suite::Error(
        std::string("cannot write to standard output") +
        (err != 0 ? std::string(": ") + std::strerror(err) : ""));
  }
  finish_standard_output();
}

// For a tool's run only (run_tool arranges it; a library never does):
// SIGINT, SIGTERM, SIGHUP and SIGPIPE end the run at once, as they would
// without, except while files are written (write_tool_files): then they
// are held, the write ends with nothing changed (or, once its renames
// began, after them), and the run then ends by the signal. SIGXFSZ never
// ends the run: the write past the file size limit fails ("File too
// large") and is reported. Signals ignored when the run began stay ignored.
void arrange_stop_signals(const char* tool);

// write_files_atomically from a tool's run, stop signals held as above,
// its notes on standard error as "TOOL: ...".
void write_tool_files(const std::vector<OutputFile>& files,
                      WriteOptions options = {});

template <class Body>
int run_tool(const char* tool, Body body) {
  arrange_stop_signals(tool);
  try {
    int status = body();
    finish_standard_output();
    return status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, one_line(e.what()).c_str());
  }
  return 1;
}

}  // namespace writing
