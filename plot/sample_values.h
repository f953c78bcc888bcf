#pragma once

#include <string>
#include <vector>

namespace plot {

// The values of a sample file, read by pdprofile's own reader with its
// rules, so that they are the very floats its profile was made of. Throws
// plot::Error "FILE:LINE: what is wrong" for a file the tool would refuse.
std::vector<double> read_sample_values(const std::string& path);

}  // namespace plot
