// The end of a companion tool's run: its body's exit status, or a one-line
// message "TOOL: ..." on standard error and status 1 for any failure.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "profiles/error.h"

namespace profiles {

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
    throw Error(std::string("cannot write to standard output") +
                (err != 0 ? std::string(": ") + std::strerror(err) : ""));
  }
}

// A text, such as a table or the help, to standard output.
inline void write_standard_output(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    int err = errno;
    throw Error(std::string("cannot write to standard output") +
                (err != 0 ? std::string(": ") + std::strerror(err) : ""));
  }
  finish_standard_output();
}

template <class Body>
int run_tool(const char* tool, Body body) {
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

}  // namespace profiles
