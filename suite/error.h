// The one exception type of the companion tools.
#pragma once

#include <stdexcept>

namespace suite {

// Any failure that ends a companion tool's run: the message is shown on one
// line after the tool's name and the tool exits with status 1.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace suite
