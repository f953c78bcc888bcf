// Whole files as text, for tests that prepare inputs and compare outputs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testing_files {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void spill(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace testing_files
