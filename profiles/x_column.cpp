#include "x_column.h"

#include <algorithm>

namespace profiles {

std::vector<std::string_view> x_texts(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t p = 0;
  const std::size_t end = text.size();
  while (p < end) {
    std::size_t eol = p;
    while (eol < end && text[eol] != '\n' && text[eol] != '\r') ++eol;
    std::size_t start = p;
    while (start < eol && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::size_t stop = start;
    while (stop < eol && text[stop] != ' ' && text[stop] != '\t') ++stop;
    fields.push_back(text.substr(start, stop - start));
    p = eol;
    if (p < end)
      p += (text[p] == '\r' && p + 1 < end && text[p + 1] == '\n') ? 2 : 1;
  }
  return fields;
}

std::size_t first_differing_row(const std::vector<std::string_view>& a,
                                const std::vector<std::string_view>& b) {
  auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() && ib == b.end()) return 0;
  return static_cast<std::size_t>(ia - a.begin()) + 1;
}

}  // namespace profiles
