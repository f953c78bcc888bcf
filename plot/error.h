#pragma once

#include <stdexcept>

namespace plot {

// Any failure that ends a run: the message is shown on one line after
// "pdplot: " and the tool exits with status 1.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace plot
