/*
 * Cuts the text of a table into rows of string cells with their line numbers, and adds a note to
 * the caller's list for rows it leaves out. next() hands out a row pushed back first, and
 * otherwise has cut() take a physical line and choose by its quotes: none goes to split(), an even
 * number to libcsv, an odd number to a search through the lines after it. pos_ and line_ advance
 * together. The path, text and notes are held by reference or view, so they must outlive the Rows.
 */
#include "samples/table_rows.h"

#include <csv.h>

#include <algorithm>

#include "suite/error.h"

namespace samples {

namespace {

// Given to libcsv as its test for the blanks it trims around cells; a tab does not count, so it
// stays in a cell's text.
int is_space(unsigned char c) { return c == ' ' ? 1 : 0; }

std::string lines_text(int64_t from, int64_t to) {
  return from == to ? std::to_string(from)
                    : std::to_string(from) + "-" + std::to_string(to);
}

// libcsv's cells, into a row's strings as they stand.
struct Collect {
  Row* row;
  std::size_t count;
};
void field(void* text, std::size_t size, void* self) {
  auto* c = static_cast<Collect*>(self);
  const char* t = text ? static_cast<const char*>(text) : "";
  // Strings left from the row before are overwritten, not built anew; parse_quoted() cuts off the
  // surplus by the count.
  if (c->count < c->row->cells.size()) {
    c->row->cells[c->count].assign(t, size);
  } else {
    c->row->cells.emplace_back(t, size);
  }
  ++c->count;
}
void record(int, void*) {}

}  // namespace

bool blank_cell(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

// True as well for a line of separators alone, such as ",,".
bool blank_row(const Row& row) {
  return std::all_of(row.cells.begin(), row.cells.end(), blank_cell);
}

char separator_of(std::string_view text) {
  // The first line that holds anything, outside quotes.
  std::size_t counts[3] = {0, 0, 0};  // comma, semicolon, tab
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // A line without a separator, such as a title, does not end the count; the next line is
    // counted too.
    if ((c == '\n' || c == '\r') && counts[0] + counts[1] + counts[2] > 0) {
      break;
    }
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  // Ties go to the tab, then to the semicolon: "a,b;c" counts one comma and one semicolon and
  // gives ';'.
  if (counts[2] > 0 && counts[2] >= counts[0] && counts[2] >= counts[1]) {
    return '\t';
  }
  if (counts[1] > 0 && counts[1] >= counts[0]) return ';';
  return ',';
}

Rows::Rows(const std::string& path, std::string_view text, char separator,
           std::vector<std::string>& notes)
    : path_(path),
      text_(text),
      separator_(separator),
      notes_(notes),
      parser_(std::make_unique<csv_parser>()) {
  if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    throw suite::Error("cannot read " + path + ": out of memory");
  }
  csv_set_delim(parser_.get(), static_cast<unsigned char>(separator));
  csv_set_space_func(parser_.get(), is_space);
}

Rows::~Rows() { csv_free(parser_.get()); }

bool Rows::next(Row& row) {
  if (ahead_) {
    row = std::move(*ahead_);
    ahead_.reset();
    return true;
  }
  while (pos_ < text_.size()) {
    if (!cut(row)) continue;
    // A broken row cannot serve as the first row; cut() has already told it.
    if (row.broken && !seen_any_) continue;
    if (blank_row(row)) {
      if (seen_any_) {
        if (blank_from_ == 0) blank_from_ = row.line;
        blank_to_ = row.line;
      }
      continue;
    }
    tell_blanks();
    seen_any_ = true;
    return true;
  }
  tell_blanks();
  return false;
}

// One physical line from pos_: its text and its count of quotes; pos_
// moves past its line end.
std::string_view Rows::physical(std::size_t& quotes) {
  std::size_t start = pos_, n = text_.size(), i = pos_;
  quotes = 0;
  for (; i < n; ++i) {
    char c = text_[i];
    if (c == '\n' || c == '\r') break;
    if (c == '"') ++quotes;
  }
  std::string_view line = text_.substr(start, i - start);
  // "\r\n" is one line end; counted as two, it would put every later line number off.
  if (i < n && text_[i] == '\r' && i + 1 < n && text_[i + 1] == '\n') ++i;
  pos_ = i < n ? i + 1 : n;
  ++line_;
  return line;
}

void Rows::split(std::string_view line, Row& row) {
  std::size_t count = 0, from = 0;
  while (true) {
    std::size_t at = line.find(separator_, from);
    std::string_view cell =
        line.substr(from, at == std::string_view::npos ? std::string_view::npos
                                                       : at - from);
    if (count < row.cells.size()) {
      row.cells[count].assign(cell);
    } else {
      row.cells.emplace_back(cell);
    }
    ++count;
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  // The row may come in with more cells than this line has. An empty line still gives one empty
  // cell.
  row.cells.resize(count);
}

// libcsv's cells of a row with quotes; false on a quote out of place.
bool Rows::parse_quoted(std::string_view segment, Row& row) {
  Collect c{&row, 0};
  bool whole = csv_parse(parser_.get(), segment.data(), segment.size(), field,
                         record, &c) == segment.size();
  // csv_fini hands over the last cell, which has no line end behind it. It stands before "&&
  // whole" so that it runs after a failed parse too, as the parser is used again for the next row.
  whole = csv_fini(parser_.get(), field, record, &c) == 0 && whole;
  row.cells.resize(c.count);
  return whole;
}

// The row starting at pos_; one told and left out comes back broken.
bool Rows::cut(Row& row) {
  std::size_t quotes = 0;
  std::size_t start = pos_;
  row.line = line_ + 1;
  row.broken = false;
  std::string_view line = physical(quotes);
  if (quotes == 0) {
    split(line, row);
    return true;
  }
  if (quotes % 2 == 0) {
    if (parse_quoted(line, row)) return true;
    left_out(row.line,
             "a stray double quote (a quote inside a cell, or text after "
             "a quoted cell): quote the whole cell and double the quotes "
             "in it, as \"Z02 \"\"x\"\"\"");
    split(line, row);
    row.broken = true;
    return true;
  }
  // The quotes stay open: the lines up to the one that closes them,
  // taken only where they make one whole row.
  std::size_t after_first = pos_;
  int64_t line_after_first = line_;
  std::size_t total = quotes;
  // Stops at the first line that makes the total even: quotes of 1, 0 and 1 take three lines,
  // while 1 and 2 make 3 and read on.
  while (total % 2 == 1 && pos_ < text_.size()) {
    physical(quotes);
    total += quotes;
  }
  std::string_view segment = text_.substr(start, pos_ - start);
  while (!segment.empty() &&
         (segment.back() == '\n' || segment.back() == '\r')) {
    segment.remove_suffix(1);
  }
  // A width of 0, before set_width(), lets any number of cells pass.
  if (total % 2 == 0 && parse_quoted(segment, row) &&
      (width_ == 0 || row.cells.size() == width_)) {
    return true;
  }
  // Both go back together, so the lines tried are read again as rows of their own under their
  // right numbers.
  pos_ = after_first;
  line_ = line_after_first;
  left_out(row.line,
           "a double quote that is not closed on its line (a quoted cell "
           "would run on over the rows after it)");
  // The failed parse may have overwritten the cells, so they are filled again from the first line
  // alone.
  split(line, row);
  row.broken = true;
  return true;
}

void Rows::left_out(int64_t line, const std::string& why) {
  // An open run of blank rows lies above this line, so it is told first to keep the notes in line
  // order.
  tell_blanks();
  notes_.push_back(path_ + ":" + std::to_string(line) +
                   ": row left out: " + why);
}

void Rows::tell_blanks() {
  if (blank_from_ == 0) return;
  notes_.push_back(
      path_ + ":" + lines_text(blank_from_, blank_to_) +
      (blank_from_ == blank_to_ ? ": a blank row" : ": blank rows") +
      ", no grain");
  blank_from_ = blank_to_ = 0;
}

}  // namespace samples
