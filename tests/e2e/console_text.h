// The tool's fixed console lines, as a normal run shows them with LF line ends.
#pragma once

#include <string>
#include <vector>

#include "e2e/tool_runner.h"

namespace e2e {

inline const std::string banner =
    lines({"  ", " CALCULATES PROBABILITY DENSITY PROFILE FOR",
           " INPUT DATA AND ERROR IN DATA", "  "});
inline const std::string name_prompt =
    " Enter sample file name (stop to end read)\n";
inline const std::string range_prompts =
    lines({" Range of total distribution...", " Enter minimum x value (xmin):",
           " Enter maximum x value (xmax):", " Reading data...", " N =   1"});
inline const std::string done = " Done reading data.\n";
inline const std::string finished = " finished...look in sampleID.txt\n";

// What the console shows for one sample pass with the given echo lines.
inline std::string pass(const std::string& echoes) {
  return name_prompt + range_prompts + echoes + done;
}

// The lines of a text without their LF ends.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

}  // namespace e2e
