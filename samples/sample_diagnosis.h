// What stops pdprofile reading a sample, in a user's words: the one
// diagnosis that pdstats check, pdprofile's batch mode and every other
// reader of a sample give.
#pragma once

#include <string>
#include <string_view>

#include "record_io.h"

namespace samples {

// The first line of a values-only sample: one value a line follows, with
// no errors.
inline constexpr std::string_view kValuesOnlyMark = "values-only";

// Whether a record is that first line (blanks about it allowed).
bool is_values_only_mark(std::string_view record);

// What a values-only sample is and who reads it, for a message that meets
// one where pairs are needed.
std::string values_only_why();

// A record's text for a one-line message, in quotes: a byte-order mark
// named, other control bytes as '?'.
std::string quoted_record(std::string_view text);

// What the text that stopped the reading is: a header row, a comment, a
// byte-order mark, a ± sign, a grain label, ... with what to do about it.
// `first_record` tells whether no record before it held anything.
std::string what_stops(const rio::ReadFailure& failure, bool first_record);

// The report and where it points, then what it is:
// "Illegal character in numeric input" at column 1 ("Age"): a header row:
// remove it
std::string stop_diagnosis(const rio::ReadFailure& failure, bool first_record);

}  // namespace samples
