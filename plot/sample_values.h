#pragma once

#include <string>
#include <vector>

namespace plot {

// The pairs of one sample file.
struct Measurements {
  std::vector<double> value;
  std::vector<double> error;
};

// The pairs of a sample file, read by pdprofile's own reader with its
// rules, so that they are the very floats its profile was made of. Throws
// plot::Error "FILE:LINE: what is wrong" for a file the tool would refuse.
Measurements read_measurements(const std::string& path);

}  // namespace plot
