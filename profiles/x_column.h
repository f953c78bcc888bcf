// The x column of profile files compared as text, row by row.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace profiles {

// Profile files' columns as written, for telling whether two profiles lie
// on the very same grid and whether a sample writes a profile's very text:
// the fields of each line, lines split as parse_profile splits them.

// The 1-based row where the x texts of two profile files first differ (a
// row one of them lacks counts as differing); 0 when they are the same.
std::size_t first_differing_x_row(std::string_view a, std::string_view b);

// The x text of a 1-based row; none past the last row.
std::optional<std::string_view> x_text_at(std::string_view text,
                                          std::size_t row);

// The texts of one row's three fields.
struct RowTexts {
  std::string_view x, density, cumulative;
};

// Every row's field texts, for a text parse_profile accepts.
std::vector<RowTexts> row_texts(std::string_view text);

}  // namespace profiles
