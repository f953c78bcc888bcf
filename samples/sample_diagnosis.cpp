#include "samples/sample_diagnosis.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "samples/header_words.h"
#include "samples/record_fields.h"

namespace samples {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool is_values_only_mark(std::string_view record) {
  std::size_t first = record.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  std::size_t last = record.find_last_not_of(" \t\r");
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
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out + "\"";
}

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
  if (from.substr(0, 1) == "#") return "a comment line: remove it";
  if (record.find(';') != std::string_view::npos)
    return "cells parted by semicolons (a spreadsheet's CSV in a decimal-comma "
           "setting): pdprofile reads blanks, tabs and commas only";
  if (record.find('"') != std::string_view::npos)
    return "quoted cells: pdprofile does not read quotes";
  std::vector<std::string_view> fields = record_fields(record);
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

std::string stop_diagnosis(const rio::ReadFailure& failure, bool first_record) {
  std::string at =
      failure.column > 0
          ? " at column " + std::to_string(failure.column) + " (" +
                quoted_record(field_at(failure.record, failure.column)) + ")"
          : "";
  return "\"" + failure.message + "\"" + at + ": " +
         what_stops(failure, first_record);
}

}  // namespace samples
