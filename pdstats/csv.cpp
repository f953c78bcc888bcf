/*
 * Builds CSV text from the inside out: numbers and texts become cells, and csv_row joins them
 * without any escaping, so a text that may hold a comma must pass through csv_text first.
 */
#include "pdstats/csv.h"

#include <charconv>
#include <cmath>

namespace pdstats {

std::string csv_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  // The shortest round-trip form of a double takes at most 24 characters, so to_chars cannot run
  // out of room.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

std::string csv_text(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                 text.front() == '\t' || text.back() == '\t');
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
  }
  if (!quote) return std::string(text);
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  cell += '"';
  return cell;
}

std::string csv_row(const std::vector<std::string>& cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) row += ',';
    row += cells[i];
  }
  row += '\n';
  return row;
}

}  // namespace pdstats
