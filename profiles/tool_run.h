// The end of a companion tool's run: its body's exit status, or a one-line
// message "TOOL: ..." on standard error and status 1 for any failure.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace profiles {

// Messages name files, and a file name may hold any byte: the message stays
// on one line.
inline std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return text;
}

template <class Body>
int run_tool(const char* tool, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, one_line(e.what()).c_str());
  }
  return 1;
}

}  // namespace profiles
