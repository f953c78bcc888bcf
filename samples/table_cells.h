// The cells of a table as the import reads them: their text trimmed, and
// quoted for a note, and their numbers. Internal to the sample_tables
// library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "samples/table_rows.h"

namespace samples::table {

// The text less its blanks and tabs at either end.
std::string trimmed(std::string_view s);
std::string_view trimmed_view(std::string_view s);

// The number of a cell, none where it is not one (blank, text, infinite).
// A decimal comma is a point where the separator is not a comma.
std::optional<double> number_of(std::string_view cell, char separator);
bool numeric(std::string_view cell, char separator);

// The cell i of a row, blank beyond its end.
const std::string& cell_at(const Row& row, std::size_t i);

// A cell in quotes, its bytes made visible, for a note.
std::string quoted(std::string_view s);

// A bound or a number for a note, as "%g" writes it.
std::string number_text(double v);

}  // namespace samples::table
