#include "profiles/x_column.h"

#include <cstring>

namespace profiles {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// Walks one line at a time: the x field of the line at `at`, and where the
// next line starts. Most files hold no CR at all: their lines end at the
// next LF, found by the fastest search.
struct LineCursor {
  std::string_view text;
  std::size_t at = 0;
  bool has_cr = std::memchr(text.data(), '\r', text.size()) != nullptr;

  bool done() const { return at >= text.size(); }

  std::size_t line_end(std::size_t from) const {
    const std::size_t end = text.size();
    // After the fields the line end is mostly the next byte.
    if (from < end && text[from] == '\n') return from;
    if (!has_cr) {
      const void* lf = std::memchr(text.data() + from, '\n', end - from);
      return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) -
                                           text.data())
                : end;
    }
    while (from < end && text[from] != '\n' && text[from] != '\r') ++from;
    return from;
  }

  // The field at `from` or after its blanks; `from` moves past it.
  std::string_view field_at(std::size_t& from) const {
    const std::size_t end = text.size();
    std::size_t start = from;
    while (start < end && blank(text[start])) ++start;
    std::size_t stop = start;
    while (stop < end && !blank(text[stop]) && text[stop] != '\n' &&
           text[stop] != '\r')
      ++stop;
    from = stop;
    return text.substr(start, stop - start);
  }

  void next_line(std::size_t from) {
    const std::size_t end = text.size();
    at = line_end(from);
    if (at < end)
      at += (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n') ? 2 : 1;
  }

  std::string_view next_field() {
    std::size_t from = at;
    std::string_view field = field_at(from);
    next_line(from);
    return field;
  }

  RowTexts next_row() {
    std::size_t from = at;
    RowTexts row;
    row.x = field_at(from);
    row.density = field_at(from);
    row.cumulative = field_at(from);
    next_line(from);
    return row;
  }
};

}  // namespace

std::size_t first_differing_x_row(std::string_view a, std::string_view b) {
  LineCursor ca{a}, cb{b};
  for (std::size_t row = 1;; ++row) {
    if (ca.done() || cb.done()) return ca.done() && cb.done() ? 0 : row;
    if (ca.next_field() != cb.next_field()) return row;
  }
}

std::optional<std::string_view> x_text_at(std::string_view text,
                                          std::size_t row) {
  LineCursor c{text};
  for (std::size_t r = 1; !c.done(); ++r) {
    std::string_view field = c.next_field();
    if (r == row) return field;
  }
  return std::nullopt;
}

std::vector<RowTexts> row_texts(std::string_view text) {
  LineCursor c{text};
  std::vector<RowTexts> rows;
  rows.reserve(text.size() / 32 + 1);  // rows are about 40 bytes
  while (!c.done()) rows.push_back(c.next_row());
  return rows;
}

}  // namespace profiles
