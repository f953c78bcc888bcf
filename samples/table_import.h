// Samples out of the field's spreadsheet exports: a CSV table of grains
// (comma, semicolon or tab separated) read as one sample a sample name, in
// the layouts the peers write, with every row that is left out told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/error.h"

namespace samples {

struct TableOptions {
  // Columns named by the user, by their header text (any case).
  std::optional<std::string> sample_column, value_column, error_column;
  // What the errors are when the header does not say (or says wrong).
  std::optional<int> sigmas;  // 1 or 2
  // Errors for a table of values alone: a percentage of each value, or one
  // error for all.
  std::optional<double> error_percent, error_value;
  // The values alone, without errors (for a KDE, which needs none).
  bool values_only = false;
  // The best age out of a lab's two U-Pb ages: the 206Pb/238U age below the
  // cutoff, the 207Pb/206Pb age above, columns found from their headers or
  // named here; grains left out by their discordance, in percent.
  std::optional<std::string> age68_column = {}, age68_error_column = {},
                             age76_column = {}, age76_error_column = {};
  std::optional<double> best_age_cutoff = {}, max_discordance = {},
                        max_reverse_discordance = {};
  bool discordance_all = false;  // the filters for every grain, not only
                                 // those whose best age is 207Pb/206Pb
};

// The names a caller gives the options of TableOptions in its refusals: the
// command's options (pdstats import's), or the keywords of the Python
// package.
struct TableOptionNames {
  std::string error_percent = "--error-percent";
  std::string error_value = "--error";
  std::string values_only = "--values-only";
  std::string best_age_cutoff = "--best-age-cutoff";
  std::string max_discordance = "--max-discordance";
  std::string max_reverse_discordance = "--max-reverse-discordance";
};

// Options that cannot be read by: a percentage, an error, a cutoff or a
// bound that is not a number above 0, errors for values alone given both
// ways, or errors given with values alone. Its message names the options
// by `names`.
class TableOptionsError : public suite::Error {
 public:
  using suite::Error::Error;
};

// Throws TableOptionsError for options that cannot be read by; read_table
// checks its options so.
void check_table_options(const TableOptions& options,
                         const TableOptionNames& names = {});

// How a sample's best ages were chosen: grains by the age taken, and grains
// left out by discordance (d above the bound) or reverse discordance.
struct BestAgeCounts {
  std::size_t from68 = 0, from76 = 0, discordant = 0, reverse = 0;
};

// One sample of a table: its pairs as the floats pdprofile is to read, the
// table lines they came from, and the rows left out of it.
struct TableSample {
  std::string name;
  std::vector<float> value, error;
  std::vector<int64_t> line;
  std::size_t left_out = 0;
  // The grains' names where the table has a grain column, one after
  // another; grain i ends at grain_end[i].
  std::string grains = {};
  std::vector<uint32_t> grain_end = {};
  BestAgeCounts best = {};
  bool values_only = false;  // no errors: written as values alone

  std::string_view grain(std::size_t i) const {
    std::size_t from = i == 0 ? 0 : grain_end[i - 1];
    return std::string_view(grains).substr(from, grain_end[i] - from);
  }
  // The next grain's name; an empty one for a grain without.
  void add_grain(std::string_view name) {
    grains.append(name);
    grain_end.push_back(static_cast<uint32_t>(grains.size()));
  }
};

// A table read: its samples in the order they first appear, and notes for
// the user ("TABLE:LINE: ..."): rows left out with the reason, errors
// halved, errors taken as 1 sigma for want of a word in the header.
struct TableRead {
  std::vector<TableSample> samples;
  std::vector<std::string> notes;
  std::string layout;      // "long", "wide pairs" or "one sample"
  bool best_ages = false;  // chosen from the two U-Pb ages, counted
};

// Reads the table in `path`; `content` is its bytes (UTF-8, UTF-16 or
// Latin-1). Every line after the header is read or told in a note. Throws
// TableOptionsError as check_table_options does, and suite::Error for a
// workbook (.xlsx, .ods), a binary file, a layout
// that cannot be told, value columns that cannot be chosen between, or
// values without errors.
TableRead read_table(const std::string& path, const std::string& content,
                     const TableOptions& options);

// The same for the file at `path`, read whole: a table is the size of a
// spreadsheet, never more than kLargestTable bytes; a folder, or a file
// whose first bytes are not text (/dev/zero), is refused before it is read.
inline constexpr std::size_t kLargestTable = std::size_t{1} << 30;
TableRead read_table_file(const std::string& path, const TableOptions& options);

// The text of a sample file holding the sample: "value error" a line, each
// number in the fewest digits that pdprofile reads back as the same float,
// and the grain's name after one blank where it has one; of values alone,
// the line "values-only", then "value" a line.
std::string sample_file_text(const TableSample& sample);

// The shortest decimal text that reads back, through a double as pdprofile
// reads numbers, as exactly `v`.
std::string float_text(float v);

}  // namespace samples
