/*
 * Gives the import its reading of single cells: a cell counts as a number only if all of its
 * trimmed text parses to a finite double, and text meant for a note is quoted here.
 */
#include "samples/table_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "samples/table_text.h"

namespace samples::table {

std::string_view trimmed_view(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string trimmed(std::string_view s) { return std::string(trimmed_view(s)); }

std::optional<double> number_of(std::string_view cell, char separator) {
  std::string_view t = trimmed_view(cell);
  // Stands outside the if because t goes on viewing it until the parse is done.
  std::string pointed;
  // With ';' as separator "12,5" parses as 12.5, while "1,234.5" becomes "1.234.5" and is refused
  // for the text left after "1.234".
  if (separator != ',' && t.find(',') != std::string_view::npos) {
    pointed.assign(t);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    t = pointed;
  }
  // from_chars takes a leading minus but no plus.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // "12 Ma" fails because the parse stops early; "inf" and "nan" do parse, so only the isfinite
  // test refuses them.
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size() ||
      !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

bool numeric(std::string_view cell, char separator) {
  return number_of(cell, separator).has_value();
}

const std::string& cell_at(const Row& row, std::size_t i) {
  // Static, so that the reference returned for a short row outlives the call.
  static const std::string none;
  return i < row.cells.size() ? row.cells[i] : none;
}

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += visible(s);
  out += '"';
  return out;
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace samples::table
