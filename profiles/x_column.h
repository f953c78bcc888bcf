// The x column of profile files compared as text, row by row.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace profiles {

// Profile files' x columns as written, for telling whether two profiles lie
// on the very same grid: the first field of each line, lines split as
// parse_profile splits them.

// The 1-based row where the x texts of two profile files first differ (a
// row one of them lacks counts as differing); 0 when they are the same.
std::size_t first_differing_x_row(std::string_view a, std::string_view b);

// The x text of a 1-based row; none past the last row.
std::optional<std::string_view> x_text_at(std::string_view text,
                                          std::size_t row);

}  // namespace profiles
