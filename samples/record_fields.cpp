#include "samples/record_fields.h"

#include <cctype>

namespace samples {

namespace {

bool separates(char c) { return c == ' ' || c == '\t' || c == ','; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<std::string_view> record_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < record.size()) {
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

std::optional<std::string_view> grain_name(std::string_view record,
                                           int numbers) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < record.size() && (record[i] == ' ' || record[i] == '\t')) ++i;
  };
  // Blanks and at most one comma: a second comma or a slash is a null.
  auto skip_separator = [&] {
    skip_blanks();
    if (i < record.size() && record[i] == ',') {
      ++i;
      skip_blanks();
    }
  };
  skip_blanks();
  for (int item = 0; item < numbers; ++item) {
    if (item > 0) skip_separator();
    std::size_t start = i;
    while (i < record.size() && !separates(record[i]) && record[i] != '/') ++i;
    if (!looks_numeric(record.substr(start, i - start))) return std::nullopt;
  }
  skip_separator();
  std::size_t end = record.find_last_not_of(" \t\r");
  if (end == std::string_view::npos || end < i) return std::string_view();
  return record.substr(i, end + 1 - i);
}

bool has_decimal_comma(std::string_view record) {
  // Split at blanks only: "10.0,2.0" is one word of a CSV line, "1,5 0,2"
  // two words with a comma inside each.
  std::vector<std::string_view> words;
  bool inner_comma = false;
  std::size_t i = 0;
  while (i < record.size()) {
    if (record[i] == ' ' || record[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < record.size() && record[i] != ' ' && record[i] != '\t') ++i;
    std::string_view word = record.substr(start, i - start);
    words.push_back(word);
    if (word.find('.') != std::string_view::npos) continue;
    for (std::size_t k = 1; k + 1 < word.size(); ++k) {
      if (word[k] == ',' && digit(word[k - 1]) && digit(word[k + 1]))
        inner_comma = true;
    }
  }
  return inner_comma && words.size() >= 2;
}

std::string_view field_at(std::string_view record, int column) {
  if (column < 1 || static_cast<std::size_t>(column) > record.size()) return {};
  std::size_t start = static_cast<std::size_t>(column) - 1, end = start;
  while (end < record.size() && !separates(record[end])) ++end;
  return record.substr(start, end - start);
}

bool has_blank_cell(std::string_view record) {
  std::size_t slash = record.find('/');
  std::string_view r = record.substr(0, slash);
  bool cell_seen = false;  // anything but blanks since the last comma
  bool any_comma = false;
  for (char c : r) {
    if (c == ',') {
      if (!cell_seen) return true;
      cell_seen = false;
      any_comma = true;
    } else if (c != ' ' && c != '\t') {
      cell_seen = true;
    }
  }
  return any_comma && !cell_seen;
}

bool looks_numeric(std::string_view field) {
  bool digit = false;
  for (char c : field) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (std::string_view("+-.eEdD").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

}  // namespace samples
