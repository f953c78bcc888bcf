// Free-form input: value texts are cut from the records of a unit, separated
// by blanks, tabs, commas and record ends; a statement may span records and
// discards the rest of its last one.
#include <array>
#include <cstdint>
#include <cstring>

#include "error_report.h"
#include "numeric_parse.h"
#include "reader_unit.h"
#include "record_io.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace textio {

namespace {

bool record_used_up(const runtime::io_comm& stmt) {
  return stmt.rec_pos >= stmt.record.size();
}

char current(const runtime::io_comm& stmt) { return stmt.record[stmt.rec_pos]; }

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// The characters that end a value's text, as a table by byte.
constexpr auto kStopsValue = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {',', ' ', '\t', '/', '*'}) stops[c] = true;
  return stops;
}();

bool stops_value(char c) { return kStopsValue[static_cast<unsigned char>(c)]; }

void _skipspace(runtime::io_comm& stmt) {
  while (!record_used_up(stmt) && is_blank_or_tab(current(stmt))) {
    ++stmt.rec_pos;
  }
}

// Skips blanks, tabs and record ends; false at end of file.
bool skip_to_next_character(runtime::io_comm& stmt) {
  for (;;) {
    _skipspace(stmt);
    if (!record_used_up(stmt)) return true;
    if (!runtime::_fb_fill(stmt)) return false;
  }
}

// The characters before a repeat asterisk: decimal digits only.
int32_t repeat_count(const runtime::io_comm& stmt) {
  int64_t count = 0;
  for (char c : stmt.value) {
    if (c < '0' || c > '9')
      _ioerr(runtime::RtCode::IllegalNumericCharacter, stmt);
    count = count * 10 + (c - '0');
    // A count beyond the items of any statement acts as the largest one.
    if (count > INT32_MAX) count = INT32_MAX;
  }
  return static_cast<int32_t>(count);
}

enum class Comma { None, Null, EndOfFile };

// A comma is a null, unless it separates a value that ended its record:
// then the next character starts the item, and a second comma is its null.
Comma take_comma(runtime::io_comm& stmt) {
  if (current(stmt) != ',') return Comma::None;
  ++stmt.rec_pos;
  if (!stmt.record_end_mark) return Comma::Null;
  stmt.record_end_mark = false;
  if (!skip_to_next_character(stmt)) return Comma::EndOfFile;
  if (current(stmt) != ',') return Comma::None;
  ++stmt.rec_pos;
  return Comma::Null;
}

// Passes over what ends a value text: the record's end (marked), a comma,
// blanks and a comma after them, or the asterisk of a repeat count. A slash
// stays unread. True for the asterisk.
bool end_value(runtime::io_comm& stmt) {
  if (record_used_up(stmt)) {
    stmt.record_end_mark = true;
    return false;
  }
  char c = current(stmt);
  if (c == ',') {
    ++stmt.rec_pos;
  } else if (is_blank_or_tab(c)) {
    _skipspace(stmt);
    if (record_used_up(stmt)) {
      stmt.record_end_mark = true;
    } else if (current(stmt) == ',') {
      ++stmt.rec_pos;
    }
  } else if (c == '*') {
    ++stmt.rec_pos;
    return true;
  }
  return false;
}

// The value text runs from the read position, whatever its first character,
// to the next character that stops a value, within the record; stmt.value
// views it in the record. True when it is a repeat count.
bool gather_value(runtime::io_comm& stmt) {
  const std::string_view record = stmt.record;
  const size_t start = stmt.rec_pos;
  size_t end = start + 1;
  while (end < record.size() && !stops_value(record[end])) ++end;
  stmt.value = record.substr(start, end - start);
  stmt.rec_pos = end;
  return end_value(stmt);
}

// Scans the next value text into stmt.value (empty for a null); false at end
// of file.
bool _ldinput(runtime::io_comm& stmt) {
  // 1. Start as a null.
  stmt.value = {};
  for (;;) {
    // 2. Pass over blanks, tabs and whole records.
    if (!skip_to_next_character(stmt)) return false;
    // 3. A slash ends the statement; it stays unread, so every later item
    // meets it too and stays null.
    if (current(stmt) == '/') return true;
    // 4. Take a comma: a null, or the separator after a value that ended
    // its record.
    switch (take_comma(stmt)) {
      case Comma::Null:
        return true;
      case Comma::EndOfFile:
        return false;
      case Comma::None:
        break;
    }
    // 5. Gather the value text within its record.
    if (!gather_value(stmt)) return true;
    // 6. Take the count of r*value; the value may stand on a later record.
    stmt.repeat = repeat_count(stmt);
    stmt.value = {};
  }
}

// End of file: the signal when asked for, else the report.
int meet_end_of_file(runtime::io_comm& stmt, bool want_end_signal) {
  if (!want_end_signal) runtime::_ioend(stmt);
  stmt.eof_latch = true;
  return rio::kReadEndOfFile;
}

// A value text as a real item, or none where the check refuses it.
std::optional<float> real_of(std::string_view text) {
  // Most texts are plain decimals, checked and taken apart in one pass.
  std::optional<DecimalParts> parts = scan_plain_decimal(text);
  if (!parts) {
    NumericCheck check{runtime::relaxed_input_var,
                       runtime::strict_nan_input_var};
    if (!_numcheck(text, check)) return std::nullopt;
    parts = scan_decimal(text);
  }
  return static_cast<float>(scale_decimal(*parts));
}

// Checks and converts a value text into a real item.
void _rdefg_edit(runtime::io_comm& stmt, float* item) {
  std::optional<float> value = real_of(stmt.value);
  if (!value) _ioerr(runtime::RtCode::IllegalNumericCharacter, stmt);
  *item = *value;
}

// The statement's connection is found (or its own) before.
int _f_rinit3(runtime::io_comm& stmt, bool want_end_signal) {
  if (!runtime::_fb_fill(stmt)) return meet_end_of_file(stmt, want_end_signal);
  return rio::kReadOk;
}

int _f_rone3(runtime::io_comm& stmt, float* item, bool want_end_signal) {
  if (stmt.eof_latch) return rio::kReadEndOfFile;
  stmt.repeat -= 1;
  if (stmt.repeat <= 0 && !_ldinput(stmt)) {
    return meet_end_of_file(stmt, want_end_signal);
  }
  // A null leaves the item as it was.
  if (!stmt.value.empty()) _rdefg_edit(stmt, item);
  return rio::kReadOk;
}

// One free-form input statement on the statement's connection.
int read_items(runtime::io_comm& stmt, std::initializer_list<float*> items,
               bool want_end_signal) {
  int status = _f_rinit3(stmt, want_end_signal);
  for (float* item : items) {
    if (status != rio::kReadOk) break;
    status = _f_rone3(stmt, item, want_end_signal);
  }
  return status;
}

}  // namespace

}  // namespace textio

namespace rio {

std::optional<float> real_value(std::string_view text) {
  runtime::IoLock lock;
  runtime::read_options_once();
  // The read passes over blanks and tabs on either side; any other
  // character that ends a value would leave the rest of the text unread.
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  for (char c : text) {
    if (textio::stops_value(c)) return std::nullopt;
  }
  return textio::real_of(text);
}

int read_free_form(int32_t unit, std::initializer_list<float*> items,
                   bool want_end_signal) {
  return runtime::run_statement(
      runtime::StmtKind::Read, unit, [&](runtime::io_comm& stmt) {
        runtime::find_transfer_unit(stmt);
        return textio::read_items(stmt, items, want_end_signal);
      });
}

int ReaderUnit::read_free_form(std::initializer_list<float*> items,
                               bool want_end_signal) {
  return runtime::run_own_statement(
      state_->stmt, runtime::StmtKind::Read, [&](runtime::io_comm& stmt) {
        if (stmt.file == nullptr)
          runtime::_ioerr(runtime::RtCode::NotOpenForRead, stmt);
        return textio::read_items(stmt, items, want_end_signal);
      });
}

}  // namespace rio
