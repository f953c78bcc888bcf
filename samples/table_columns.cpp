/*
 * Decides from a header row which columns hold the value and its error, and how the errors are to
 * be scaled. A column the user names wins over what the headers suggest; otherwise the kinds of
 * the headers narrow the candidates, and a choice still open after that throws instead of being
 * guessed. The value column has to be settled first, because the search for its error starts from
 * its position and header text. The header of the error column found is then what decide_errors
 * judges. Remarks that do not stop the import are appended to the caller's notes.
 */
#include "samples/table_columns.h"

#include <algorithm>
#include <utility>

#include "samples/best_ages.h"
#include "samples/table_cells.h"
#include "suite/error.h"

namespace samples::table {

using suite::Error;

std::optional<std::size_t> named_column(const Row& header,
                                        const std::optional<std::string>& name,
                                        const std::string& path,
                                        const char* option) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    // Both sides are trimmed and lowercased, so " Age " matches "age". Of two columns with the
    // same name the first is taken.
    if (lower(trimmed(header.cells[i])) == lower(trimmed(*name))) return i;
  }
  throw suite::Error(path + ": " + option + " " + *name +
                     ": no column of the header row has that name");
}

std::vector<std::size_t> columns_of(const Row& header, Kind kind) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    Kind k = kind_of(header.cells[i]);
    // Asking for errors also gives the percentage columns, since either can serve as the error;
    // decide_errors tells them apart later. Asking for PercentError gives those columns alone.
    if (k == kind || (kind == Kind::Error && k == Kind::PercentError)) {
      out.push_back(i);
    }
  }
  return out;
}

std::string names_of(const Row& header, const std::vector<std::size_t>& cols) {
  std::string out;
  for (std::size_t c : cols) {
    out += (out.empty() ? "" : ", ") + quoted(trimmed(header.cells[c]));
  }
  return out;
}

std::size_t value_column(const Row& header, const TableOptions& o,
                         const std::string& path) {
  if (auto named = named_column(header, o.value_column, path, "--value-column"))
    return *named;
  std::vector<std::size_t> values = columns_of(header, Kind::Value);
  if (values.size() == 1) return values.front();
  // Several value columns are still no problem if exactly one has "best" in its key. With two of
  // them the choice stays open, and the refusal lists those two and not every value column.
  std::vector<std::size_t> best;
  for (std::size_t c : values) {
    if (has(header_key(header.cells[c]), "best")) best.push_back(c);
  }
  if (best.size() == 1) return best.front();
  if (values.empty()) {
    throw suite::Error(path +
                       ": no column of the header row is a value (an age): "
                       "name it with --value-column NAME");
  }
  // Changes only the wording of the refusal: the cutoff is suggested where both a 68 and a 76 age
  // are among the value columns, because it needs the two.
  bool two_ages =
      std::any_of(values.begin(), values.end(),
                  [&](auto c) { return isotope_age(header.cells[c]) == 68; }) &&
      std::any_of(values.begin(), values.end(),
                  [&](auto c) { return isotope_age(header.cells[c]) == 76; });
  throw suite::Error(path + ": several columns could be the value (" +
                     names_of(header, best.empty() ? values : best) +
                     "): choose one with --value-column NAME" +
                     (two_ages
                          ? ", or give --best-age-cutoff AGE to take the "
                            "206Pb/238U age below AGE and the 207Pb/206Pb age "
                            "above (commonly 900 to 1500 Ma)"
                          : ""));
}

std::size_t error_column(const Row& header, std::size_t value,
                         const std::optional<std::string>& name, bool only,
                         const std::string& path, const char* option) {
  if (auto named = named_column(header, name, path, option)) return *named;
  std::vector<std::size_t> errors = columns_of(header, Kind::Error);
  // Position goes before name: with the value at index 3, an error column at index 4 is taken even
  // if another error column repeats the value's header. `value` must be an index inside the
  // header, as its cell is read below.
  if (std::find(errors.begin(), errors.end(), value + 1) != errors.end()) {
    return value + 1;
  }
  std::string key = header_key(header.cells[value]);
  // Next come errors whose key begins with the value's key, wherever they stand. Two such columns
  // settle nothing, and the search goes on.
  std::vector<std::size_t> own;
  for (std::size_t c : errors) {
    if (starts(header_key(header.cells[c]), key)) own.push_back(c);
  }
  if (own.size() == 1) return own.front();
  // With `only` false a lone error column is not enough: it must follow the value or carry its
  // name, or else it could be the error of another column.
  if (only && errors.size() == 1) return errors.front();
  // With `only` false this is the end of the search, even where the header has error columns, for
  // none of them could be tied to this value.
  if (errors.empty() || !only) {
    throw suite::Error(
        path + ": no column of the header row is an error of " +
        quoted(trimmed(header.cells[value])) + ": name it with " + option +
        " NAME" +
        (only ? ", or give --error-percent P or --error VALUE, or "
                "--values-only"
              : ""));
  }
  throw suite::Error(path + ": several columns could be the error (" +
                     names_of(header, errors) + "): choose one with " + option +
                     " NAME");
}

ErrorRule decide_errors(const std::string& header, const TableOptions& o,
                        const std::string& path,
                        std::vector<std::string>& notes) {
  // 0 means that the header does not say.
  int said = sigmas_said(header);
  ErrorRule rule;
  // Taken from the header whatever the options say: a sigma option changes the divisor, not
  // whether the error is a percentage.
  rule.percent = kind_of(header) == Kind::PercentError;
  // The user's answer replaces the header's, and a note is made only where the two disagree. Asked
  // for 1 sigma under a header that says 2, `said` ends as 1, the divisor stays 1 and the errors
  // are used as they stand.
  if (o.sigmas) {
    if (said != 0 && said != *o.sigmas) {
      notes.push_back(
          path + ": the header " + quoted(trimmed(header)) + " says " +
          (said == kConfidence95 ? std::string("95 % confidence")
                                 : std::to_string(said) + " sigma") +
          "; taken as " + std::to_string(*o.sigmas) + " sigma as asked");
    }
    said = *o.sigmas;
  } else if (said == 0) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " taken as 1 sigma (the header does not say; give "
                    "--two-sigma if they are 2 sigma)");
    said = 1;
  }
  if (said == 2) {
    std::string halved =
        path + ": errors " + quoted(trimmed(header)) + " are 2 sigma: halved";
    // Two columns of one header text are told once.
    if (std::find(notes.begin(), notes.end(), halved) == notes.end()) {
      notes.push_back(std::move(halved));
    }
    // The division itself is done in Gatherer::add: an error of 10 at 2 sigma is stored as 5.
    rule.divisor = 2;
  } else if (said == kConfidence95) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " are 95 % confidence intervals: divided by 2, as labs "
                    "take them for 2 sigma");
    rule.divisor = 2;
  }
  return rule;
}

void tell_unused(const std::string& path, const Row& header,
                 const std::vector<std::size_t>& used,
                 std::vector<std::string>& notes) {
  std::vector<std::size_t> unused;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    // A column with a blank header is passed over, as there is no name to tell it by.
    if (std::find(used.begin(), used.end(), i) == used.end() &&
        !blank_cell(header.cells[i])) {
      unused.push_back(i);
    }
  }
  if (!unused.empty()) {
    notes.push_back(
        path + ": " +
        (unused.size() == 1 ? "a column not read: " : "columns not read: ") +
        names_of(header, unused));
  }
}
}  // namespace samples::table
