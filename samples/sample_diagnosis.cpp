/*
 * Words the one-line messages for a record that stopped the reading of a sample, and for a profile
 * passed in place of one. For a stopped read, read_sample_file first offers a file's first record
 * to export_layout; a layout found goes on to export_diagnosis, and an empty one leads to
 * stop_diagnosis, which adds the verdict of what_stops. Both messages open with the text of
 * report_at. profile_given_as_sample runs before any reading, and its result feeds
 * profile_as_sample_message only when `what` is set. No state is kept between calls.
 */
#include "samples/sample_diagnosis.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "profiles/profile_file.h"
#include "samples/header_words.h"
#include "samples/kde_file.h"
#include "samples/record_fields.h"
#include "suite/error.h"

namespace samples {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool is_values_only_mark(std::string_view record) {
  std::size_t first = record.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  std::size_t last = record.find_last_not_of(" \t\r");
  // The end is trimmed of a carriage return too, so the mark also matches in a file with CRLF line
  // ends. A byte-order mark before it is not trimmed, so such a line does not match.
  return record.substr(first, last + 1 - first) == kValuesOnlyMark;
}

std::string values_only_why() {
  return "a values-only sample (one value a line, no errors): pdprofile "
         "needs each value's error; pdstats kde, pdstats mda (YSG) and the "
         "Python package read it";
}

std::string quoted_record(std::string_view text) {
  std::string out = "\"";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    out += "<BOM>";
    text.remove_prefix(kByteOrderMark.size());
  }
  // The cast keeps the bytes of UTF-8 letters, which are negative where char is signed and would
  // otherwise all turn into '?'.
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out + "\"";
}

// The tests run from the most specific to the most general and the first match wins, so their
// order decides the message.
std::string what_stops(const rio::ReadFailure& f, bool first_record) {
  std::string_view record = f.record;
  std::size_t first = record.find_first_not_of(" \t");
  std::string_view from =
      first == std::string_view::npos ? "" : record.substr(first);
  if (f.line == 1 && is_values_only_mark(record)) return values_only_why();
  if (record.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    return "a byte-order mark before the first number: save the file without "
           "it";
  if (record.find("\xC2\xB1") != std::string_view::npos)
    return "a \xC2\xB1 sign: write the value and its error apart, with a blank";
  if (record.find("#N/A") != std::string_view::npos)
    return "a missing value (#N/A): leave the pair out";
  // Must follow the #N/A test, or a record that starts with a missing value would be called a
  // comment.
  if (from.substr(0, 1) == "#") return "a comment line: remove it";
  if (record.find(';') != std::string_view::npos)
    return "cells parted by semicolons (a spreadsheet's CSV in a decimal-comma "
           "setting): pdprofile reads blanks, tabs and commas only";
  if (record.find('"') != std::string_view::npos)
    return "quoted cells: pdprofile does not read quotes";
  std::vector<std::string_view> fields = record_fields(record);
  // Three fields are the least that hold a label and a pair: "G1 100 5" matches, while "G1 100"
  // falls through to the tests below.
  if (fields.size() >= 3 &&
      std::all_of(fields.begin() + 1, fields.end(), looks_numeric) &&
      !looks_numeric(fields.front())) {
    return "a grain label before the pair, not a header: pdprofile reads "
           "numbers only; leave out the label column (pdstats import does)";
  }
  bool wordy =
      !fields.empty() &&
      std::any_of(fields.front().begin(), fields.front().end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c));
      });
  // A later record that starts with a word is not taken for a header; it gets the general answer
  // at the end.
  if (first_record && wordy) {
    for (std::string_view field : fields) {
      if (sigmas_said(field) == 2) {
        return "a header row: remove it; its errors are 2 sigma by the "
               "header (" +
               quoted_record(field) +
               "), which pdprofile takes as 1 sigma: halve them (pdstats "
               "import does)";
      }
    }
    return "a header row: remove it";
  }
  return "text that is not a number";
}

namespace {

// The report's message and the column it points at.
std::string report_at(const rio::ReadFailure& failure) {
  // Columns count from 1, so 0 or less means there is no place to point at and only the message is
  // given.
  std::string at =
      failure.column > 0
          ? " at column " + std::to_string(failure.column) + " (" +
                quoted_record(field_at(failure.record, failure.column)) + ")"
          : "";
  return "\"" + failure.message + "\"" + at;
}

// The cells of a header row parted by `separator`, without the blanks and
// quotes around each.
std::vector<std::string_view> cells_of(std::string_view record,
                                       char separator) {
  // Empty cells are kept, so that positions still match columns: "A,,B," gives four cells, the
  // second and fourth empty. The cells are views into `record` and must not outlive it.
  std::vector<std::string_view> cells;
  for (std::size_t start = 0;;) {
    std::size_t end = record.find(separator, start);
    // In the last cell `end` is npos, and substr cuts the oversized length at the end of the
    // record.
    std::string_view cell = record.substr(start, end - start);
    std::size_t first = cell.find_first_not_of(" \"");
    cell = first == std::string_view::npos
               ? std::string_view()
               : cell.substr(first, cell.find_last_not_of(" \"") + 1 - first);
    cells.push_back(cell);
    if (end == std::string_view::npos) return cells;
    start = end + 1;
  }
}

}  // namespace

std::string stop_diagnosis(const rio::ReadFailure& failure, bool first_record) {
  return report_at(failure) + ": " + what_stops(failure, first_record);
}

std::string export_layout(std::string_view record) {
  // 1. The separator: the commoner of comma and semicolon.
  auto count = [&](char c) {
    return std::count(record.begin(), record.end(), c);
  };
  // A tie goes to the comma; with none of either, the count below is 0 and the record is no export
  // header.
  char separator = count(';') > count(',') ? ';' : ',';
  if (count(separator) == 0) return {};
  std::vector<std::string_view> cells = cells_of(record, separator);
  // 2. The columns by their names, as import finds them.
  std::string_view sample, value, error;
  bool numbers = false;
  for (std::string_view cell : cells) {
    // A single numeric cell marks the row as data, not a header, whatever the names beside it.
    numbers = numbers || looks_numeric(cell);
    switch (column_kind(cell)) {
      case ColumnKind::Sample:
        // The first column of each kind wins; later ones of the same kind are ignored. A percent
        // error counts as an error column here.
        if (sample.empty()) sample = cell;
        break;
      case ColumnKind::Value:
        if (value.empty()) value = cell;
        break;
      case ColumnKind::Error:
      case ColumnKind::PercentError:
        if (error.empty()) error = cell;
        break;
      case ColumnKind::Grain:
      case ColumnKind::Other:
        break;
    }
  }
  if (numbers) return {};
  // 3. The layout, in the order import tells them.
  if (!sample.empty()) return "long, a sample column " + quoted_record(sample);
  // "A,,B," and "A,A,B,B" both pass: an even number of cells, each name followed by an empty cell
  // or by itself. A recognised value or error column rules this layout out, since the cells are
  // then column titles rather than sample names.
  bool pairs = cells.size() % 2 == 0 && value.empty() && error.empty();
  for (std::size_t c = 0; pairs && c < cells.size(); c += 2) {
    pairs =
        !cells[c].empty() && (cells[c + 1].empty() || cells[c + 1] == cells[c]);
  }
  if (pairs) return "wide pairs, a sample's name over each pair of columns";
  if (!value.empty() && !error.empty()) {
    return "one sample, a value column " + quoted_record(value) +
           " and an error column " + quoted_record(error);
  }
  // Reached with a value column alone or with neither kind, as when three names stand in a row. An
  // error column without a value column gives no layout.
  if (error.empty()) return "values alone, one column a sample";
  return {};
}

std::string export_diagnosis(const rio::ReadFailure& failure,
                             const std::string& layout,
                             const std::string& file) {
  return report_at(failure) + ": the header row of a spreadsheet export (" +
         layout + "): run pdstats import " + file;
}

// An empty `what` tells the caller to read the path as a sample, so it is set only once the file
// has proved to be a profile.
MadeFromSample profile_given_as_sample(const std::string& path) {
  MadeFromSample made;
  profiles::ProfileKind kind = profiles::profile_kind(path);
  struct stat st {};
  // The name is tested first, so stat runs only for paths with a profile's ending.
  if (kind == profiles::ProfileKind::Other || ::stat(path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return made;
  }
  try {
    // The result is dropped; what counts is whether the read throws. Exceptions other than
    // suite::Error pass on to the caller.
    profiles::read_profile(path);
  } catch (const suite::Error&) {
    return made;  // not a profile: read as the sample it is given for
  }
  // The name without its ending is the answer for a .prob file, and the fallback for a KDE whose
  // search gives nothing better.
  made.sample = profiles::without_profile_ending(path);
  if (kind == profiles::ProfileKind::Prob) {
    made.what = "a profile of pdprofile's";
    return made;
  }
  made.what = "a KDE of pdstats kde's";
  SampleSearch search = find_sample_of(path);
  if (!search.found.empty()) {
    made.sample = search.found;
  } else if (search.looked.size() > 1) {
    // With no sample found, the last place looked at is named, but only if there was more than
    // one; otherwise the name made from the path stands.
    made.sample = search.looked.back();
  }
  return made;
}

std::string profile_as_sample_message(const std::string& path,
                                      const MadeFromSample& made) {
  return path + " is " + made.what + ", made from the sample " + made.sample +
         ", not a sample: give the sample " + made.sample;
}

}  // namespace samples
