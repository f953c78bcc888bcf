// The rows of a CSV table, one at a time, each with the line it starts on,
// and every line that makes no row told: a stray double quote at its line
// (never swallowing the rows after it), runs of blank rows in one note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace samples {

struct Row {
  int64_t line = 0;
  std::vector<std::string> cells;
  // Told and left out for its quotes: its cells are its first line cut at
  // the separators, quotes and all, so that its sample can be counted.
  bool broken = false;
};

bool blank_cell(const std::string& s);
bool blank_row(const Row& row);

// The separator of a table: comma, semicolon or tab, the one its first line
// holds most of outside quotes.
char separator_of(std::string_view text);

// A line without quotes is cut at its separators; one with quotes goes to
// libcsv in strict mode, and a line whose quotes stay open takes the next
// lines in only while that makes a whole row of the header's width. Blank
// rows after the first row are told, a run of them in one note
// ("PATH:LINES: blank rows, no grain"); rows left out are told as
// "PATH:LINE: row left out: WHY".
class Rows {
 public:
  Rows(const std::string& path, std::string_view text, char separator,
       std::vector<std::string>& notes);
  ~Rows();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The width of a whole row: the header's.
  void set_width(std::size_t width) { width_ = width; }

  // A row read ahead, to be the next again.
  void push_back(Row row) { ahead_ = std::move(row); }

  // The next row that holds anything, broken ones after the first
  // included; false at the end of the table.
  bool next(Row& row);

 private:
  std::string_view physical(std::size_t& quotes);
  void split(std::string_view line, Row& row);
  bool parse_quoted(std::string_view segment, Row& row);
  bool cut(Row& row);
  void left_out(int64_t line, const std::string& why);
  void tell_blanks();

  const std::string& path_;
  std::string_view text_;
  char separator_;
  std::vector<std::string>& notes_;
  std::unique_ptr<csv_parser> parser_;
  std::size_t pos_ = 0;
  int64_t line_ = 0;  // lines read so far
  std::size_t width_ = 0;
  bool seen_any_ = false;
  int64_t blank_from_ = 0, blank_to_ = 0;
  std::optional<Row> ahead_;
};

}  // namespace samples
