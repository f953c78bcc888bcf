// Value texts of free-form input to reals: a character check, then an exact
// conversion through a 64-bit intermediate.
#pragma once

#include <string_view>

namespace textio {

struct NumericCheck {
  bool relaxed = false;     // only the character set is tested
  bool strict_nan = false;  // I/N texts must start with INF or NAN
};

// True when the text passes the check of a real item.
bool _numcheck(std::string_view text, NumericCheck check);

enum class RealTarget { Single, Double };

// Converts a text that passed the check; never fails. Writes a float or a
// double to result, as target says. scale is added to the power of ten.
void _ascii_dbl(std::string_view text, void* result, int scale,
                RealTarget target);

}  // namespace textio
