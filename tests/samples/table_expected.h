// What a sample of a table read is to hold, for the table tests' cases.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace table_test {

struct Expected {
  std::string name;
  std::vector<float> value, error;
  std::size_t left_out;
  std::vector<std::string> grains = {};  // the grains' names, where kept
};

}  // namespace table_test
