// Which column of a table's header holds what: the columns the user
// names, the value and its error found from their headers, and how the
// errors are to be read. Internal to the sample_tables library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "samples/header_words.h"
#include "samples/table_import.h"
#include "samples/table_rows.h"

namespace samples::table {

// What a column holds by its header (samples/header_words.h).
using Kind = ColumnKind;
inline Kind kind_of(std::string_view header) { return column_kind(header); }

// What the errors of a column are: divided by `divisor` (2 sigma or a 95 %
// interval halved), and a percentage of the value or not.
struct ErrorRule {
  double divisor = 1;
  bool percent = false;
};

// The column a user named, by its header text in any case; none where
// the user names none. Throws suite::Error where no column has the name.
std::optional<std::size_t> named_column(const Row& header,
                                        const std::optional<std::string>& name,
                                        const std::string& path,
                                        const char* option);

// The columns of a kind (an error column: a percentage too).
std::vector<std::size_t> columns_of(const Row& header, Kind kind);

// The headers of columns, quoted, for a note.
std::string names_of(const Row& header, const std::vector<std::size_t>& cols);

// The value column: the one named, the only one, or the best age.
std::size_t value_column(const Row& header, const TableOptions& o,
                         const std::string& path);

// The error column of a value: the one named, the error right after the
// value, the one named after the value ("BestAge_err"), or (`only`) the
// only one.
std::size_t error_column(const Row& header, std::size_t value,
                         const std::optional<std::string>& name, bool only,
                         const std::string& path, const char* option);

// How the errors are to be read: as the user says, else as the header
// says, else one sigma, with a note either way.
ErrorRule decide_errors(const std::string& header, const TableOptions& o,
                        const std::string& path,
                        std::vector<std::string>& notes);

// The columns of a header row the import does not read, named once.
void tell_unused(const std::string& path, const Row& header,
                 const std::vector<std::size_t>& used,
                 std::vector<std::string>& notes);

}  // namespace samples::table
