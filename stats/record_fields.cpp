/*
 * Cuts a text record into fields, either by separators or by a starting column, and detects commas
 * used as decimal marks. The results are views into the record, so its characters must outlive
 * them.
 */
#include "record_fields.h"

#include <cctype>

namespace stats {

namespace {

bool separates(char c) { return c == ' ' || c == '\t' || c == ','; }
// The cast matters: std::isdigit is undefined for negative char values other than EOF.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<std::string_view> record_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < record.size()) {
    // Runs of separators collapse, so "1,,2" gives two fields, not three.
    if (separates(record[i])) {
      ++i;
      continue;
    }
    if (record[i] == '/') break;
    std::size_t start = i;
    while (i < record.size() && !separates(record[i]) && record[i] != '/') ++i;
    fields.push_back(record.substr(start, i - start));
  }
  return fields;
}

bool has_decimal_comma(std::string_view record) {
  // The bounds guarantee a neighbour on both sides: "1,5" counts, "1, 5" does not.
  for (std::size_t i = 1; i + 1 < record.size(); ++i) {
    if (record[i] == ',' && digit(record[i - 1]) && digit(record[i + 1]))
      return true;
  }
  return false;
}

std::string_view field_at(std::string_view record, int column) {
  // Columns count from 1.
  if (column < 1 || static_cast<std::size_t>(column) > record.size()) return {};
  std::size_t start = static_cast<std::size_t>(column) - 1, end = start;
  while (end < record.size() && !separates(record[end])) ++end;
  return record.substr(start, end - start);
}

}  // namespace stats
