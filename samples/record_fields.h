// What check sees in a record's text: where its fields lie. Never the
// numbers: those come only from the record interface.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace samples {

// The fields of a free-form record: runs of text between blanks, tabs and
// commas, up to a slash (which ends the statement).
std::vector<std::string_view> record_fields(std::string_view record);

// True when a line of blank-separated words has a comma between two digits
// in a word without a point ("1,5 0,2"), not where commas part the numbers
// of a CSV line ("10.0,2.0", "10,2").
bool has_decimal_comma(std::string_view record);

// True when a comma-separated line has an empty cell: it starts with a
// comma, or two commas stand with only blanks between ("300,,5", ",8.0").
bool has_blank_cell(std::string_view record);

// True for a field made of a number's characters alone (digits, point,
// sign, exponent letter) with a digit among them: the shape, not the value.
bool looks_numeric(std::string_view field);

// A grain's name: the rest of a record after its first `numbers` fields
// (a value and its error, or a value alone), where each is a plain number
// (no null before it, no repeat count), from the first character that is
// not a blank, tab or the one comma after the last number, without
// trailing blanks. Empty where the record does not begin with those plain
// numbers, where nothing follows them, and where what follows begins with
// a number (a second pair, or a grain number before the pair).
std::string_view grain_name(std::string_view record, int numbers = 2);

// The text that begins at a 1-based column, up to the next blank, tab or
// comma.
std::string_view field_at(std::string_view record, int column);

}  // namespace samples
