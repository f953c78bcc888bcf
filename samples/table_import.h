// Samples out of the field's spreadsheet exports: a CSV table of grains
// (comma, semicolon or tab separated) read as one sample a sample name, in
// the layouts the peers write, with every row that is left out told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

struct TableOptions {
  // Columns named by the user, by their header text (any case).
  std::optional<std::string> sample_column, value_column, error_column;
  // What the errors are when the header does not say (or says wrong).
  std::optional<int> sigmas;  // 1 or 2
  // Errors for a table of values alone: a percentage of each value, or one
  // error for all.
  std::optional<double> error_percent, error_value;
};

// One sample of a table: its pairs as the floats pdprofile is to read, the
// table lines they came from, and the rows left out of it.
struct TableSample {
  std::string name;
  std::vector<float> value, error;
  std::vector<int64_t> line;
  std::size_t left_out = 0;
  // Each pair's grain name, written after its error; none where empty.
  std::vector<std::string> grain{};
};

// A table read: its samples in the order they first appear, and notes for
// the user ("TABLE:LINE: ..."): rows left out with the reason, errors
// halved, errors taken as 1 sigma for want of a word in the header.
struct TableRead {
  std::vector<TableSample> samples;
  std::vector<std::string> notes;
  std::string layout;  // "long", "wide pairs" or "one sample"
};

// Reads the table in `path`; `content` is its bytes. Throws profiles::Error
// for a workbook (.xlsx, .ods), a layout that cannot be told, value columns
// that cannot be chosen between, or values without errors.
TableRead read_table(const std::string& path, const std::string& content,
                     const TableOptions& options);

// The same for the file at `path`, read whole: a table is the size of a
// spreadsheet, never more than kLargestTable bytes.
inline constexpr std::size_t kLargestTable = std::size_t{1} << 30;
TableRead read_table_file(const std::string& path, const TableOptions& options);

// The text of a sample file holding the sample: "value error" a line, each
// number in the fewest digits that pdprofile reads back as the same float,
// and the grain's name after one blank where it has one (a line end or NUL
// in it written as "_", so that it stays on its line). A sample without
// errors is written values-only: the mark line, then one value a line.
std::string sample_file_text(const TableSample& sample);

// The shortest decimal text that reads back, through a double as pdprofile
// reads numbers, as exactly `v`.
std::string float_text(float v);

}  // namespace samples
