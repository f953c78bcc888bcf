#include "samples/record_fields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace samples {

namespace {

bool separates(char c) { return c == ' ' || c == '\t' || c == ','; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The characters of numbers and of the separators between them.
constexpr std::array<bool, 256> kNumberText = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("0123456789+-.eEdD ,\t\r"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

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

std::string_view grain_name(std::string_view record, int numbers) {
  // Step 1: a name begins with a character no number has, so a record of
  // numbers and separators alone, as most are, has none.
  if (std::all_of(record.begin(), record.end(), [](char c) {
        return kNumberText[static_cast<unsigned char>(c)];
      })) {
    return {};
  }
  // Step 2: the numbers, each plain, with blanks and at most one comma
  // between (a second comma or a slash is a null).
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < record.size() && (record[i] == ' ' || record[i] == '\t')) ++i;
  };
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
    if (!looks_numeric(record.substr(start, i - start))) return {};
  }
  // Step 3: the rest without the blanks about it, unless it begins with a
  // number.
  skip_separator();
  std::size_t end = record.size();
  while (end > i && (record[end - 1] == ' ' || record[end - 1] == '\t' ||
                     record[end - 1] == '\r'))
    --end;
  std::string_view rest = record.substr(i, end - i);
  std::size_t word = 0;
  while (word < rest.size() && !separates(rest[word]) && rest[word] != '/')
    ++word;
  if (word > 0 && looks_numeric(rest.substr(0, word))) return {};
  return rest;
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
    switch (c) {
      case '+':
      case '-':
      case '.':
      case 'e':
      case 'E':
      case 'd':
      case 'D':
        break;
      default:
        if (c < '0' || c > '9') return false;
        digit = true;
    }
  }
  return digit;
}

}  // namespace samples
