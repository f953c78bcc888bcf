// The cells and rows of pdstats' CSV output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdstats {

// A number as a CSV cell: the shortest text that reads back as the same
// double; NaN, Inf and -Inf as pandas and R read them.
std::string csv_number(double v);

// A text cell, quoted when it holds a comma, a quote, a line end or blanks
// at either end (quotes doubled), as RFC 4180 has it.
std::string csv_text(std::string_view text);

// One row: the cells joined by commas, with a line end.
std::string csv_row(const std::vector<std::string>& cells);

}  // namespace pdstats
