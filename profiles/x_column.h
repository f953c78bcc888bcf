#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace profiles {

// The first field of each line of a profile file's text, as written, for
// telling whether two profiles lie on the very same grid. The views point
// into `text`; lines split as parse_profile splits them.
std::vector<std::string_view> x_texts(std::string_view text);

// The 1-based row where two x columns first differ (a row one of them lacks
// counts as differing); 0 when they are the same.
std::size_t first_differing_row(const std::vector<std::string_view>& a,
                                const std::vector<std::string_view>& b);

}  // namespace profiles
