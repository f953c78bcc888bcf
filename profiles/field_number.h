// One field of a profile row read as a number, in a single pass over its
// bytes: the common written forms directly, anything else through
// std::from_chars, with the same double and the same refusals either way.
#pragma once

#include <optional>

namespace profiles {

struct Field {
  const char* end;  // the blank, CR, LF or end of text after the field
  std::optional<double> number;  // none when the field is not one number
};

// The field starting at `begin` (not a blank), up to the next blank, tab,
// CR, LF or `end`. A number is what std::from_chars reads from the whole
// field; values beyond the double range become infinities or zero, as
// strtod gives them.
Field read_field(const char* begin, const char* end);

}  // namespace profiles
