// Value texts of free-form input to reals: a character check, a scan of the
// text into its parts, then their scaling in double precision.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textio {

struct NumericCheck {
  bool relaxed = false;     // only the character set is tested
  bool strict_nan = false;  // I/N texts must start with INF or NAN
};

// True when the text passes the check of a real item.
bool _numcheck(std::string_view text, NumericCheck check);

// A decimal text scanned into its parts, before any scaling: the value is
// significand * 10^power with the sign, or a special.
struct DecimalParts {
  enum class Kind { Finite, Infinity, NotANumber };
  Kind kind = Kind::Finite;
  bool negative = false;
  uint64_t significand =
      0;              // the leading digits that fit in 64 bits, unrounded
  int64_t power = 0;  // of ten; out of the 32-bit range: infinite or zero
};

// Takes a text that passed the check apart; never fails.
DecimalParts scan_decimal(std::string_view text);

// The parts of a text of the commonest shape, in one pass: a sign or none,
// then digits with at most one point among them, at least one and at most
// 18 digits in all. Every check passes such a text, and its parts are those
// scan_decimal gives. Nothing for a text of any other shape.
std::optional<DecimalParts> scan_plain_decimal(std::string_view text);

// The parts as a double, with the roundings the reader has always made.
double scale_decimal(const DecimalParts& parts);

// A text that passed the check, as a double; a real item is this double
// rounded to float.
double _ascii_dbl(std::string_view text);

}  // namespace textio
