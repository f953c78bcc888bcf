// Free-form output: the items of one statement become one record. Every
// record begins with a blank, a text item follows a number after one blank,
// and every number comes after two blanks or a blank and its minus sign.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "direct_write.h"
#include "fp_env.h"
#include "real_format.h"
#include "record_io.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace textio {

namespace {

// Room for n more bytes after the record built so far: the whole length of
// the buffer is usable, so that numbers are written into it in place.
[[gnu::noinline]] void grow(runtime::io_comm& stmt, size_t n) {
  runtime::reserve_in_steps(stmt.out, stmt.out_len + n);
  stmt.out.resize(stmt.out.capacity());
}

inline char* room(runtime::io_comm& stmt, size_t n) {
  if (stmt.out_len + n > stmt.out.size()) grow(stmt, n);
  return stmt.out.data() + stmt.out_len;
}

void append(runtime::io_comm& stmt, std::string_view text) {
  std::memcpy(room(stmt, text.size()), text.data(), text.size());
  stmt.out_len += text.size();
}

// The record's leading blank, in a buffer of room for a typical record.
void begin_record(runtime::io_comm& stmt) {
  stmt.out_len = 0;
  *room(stmt, 1024) = ' ';
  stmt.out_len = 1;
  stmt.text_last = true;
}

void _f_winit3(runtime::io_comm& stmt) {
  runtime::find_transfer_unit(stmt);
  begin_record(stmt);
}

void _f_wone3(runtime::io_comm& stmt, const rio::OutItem& item) {
  switch (item.kind) {
    case rio::OutItem::Kind::Text:
      if (!stmt.text_last) append(stmt, " ");
      append(stmt, item.text);
      stmt.text_last = true;
      break;
    case rio::OutItem::Kind::Integer: {
      char digits[16];
      int len = std::snprintf(digits, sizeof digits, "%s%d",
                              item.integer < 0 ? " " : "  ", item.integer);
      append(stmt, std::string_view(digits, static_cast<size_t>(len)));
      stmt.text_last = false;
      break;
    }
    case rio::OutItem::Kind::Real: {
      int len = _wg_edit(item.real, runtime::no_lead_zero_var,
                         room(stmt, kRealTextMax));
      stmt.out_len += static_cast<size_t>(len);
      stmt.text_last = false;
      break;
    }
  }
}

void _f_wterm3(runtime::io_comm& stmt) {
  runtime::put_record(stmt, std::string_view(stmt.out.data(), stmt.out_len));
  stmt.out_len = 0;
  stmt.text_last = false;
}

}  // namespace

}  // namespace textio

namespace rio {

void write_free_form(int32_t unit, std::initializer_list<OutItem> items) {
  runtime::run_statement(runtime::StmtKind::Write, unit,
                         [&](runtime::io_comm& stmt) {
                           textio::_f_winit3(stmt);
                           for (const OutItem& item : items)
                             textio::_f_wone3(stmt, item);
                           textio::_f_wterm3(stmt);
                         });
}

std::string record_text(std::initializer_list<OutItem> items) {
  // No unit and no statement: the options, read once under the statement
  // lock, and the statements' rounding are all the text depends on, so
  // records can be made on many threads at once.
  static std::once_flag options_read;
  std::call_once(options_read, [] {
    runtime::IoLock lock;
    runtime::read_options_once();
  });
  struct FpFrame {
    runtime::SavedFpEnv caller = runtime::enter_statement_fp_env();
    FpFrame() = default;
    FpFrame(const FpFrame&) = delete;
    FpFrame& operator=(const FpFrame&) = delete;
    ~FpFrame() { runtime::leave_statement_fp_env(caller); }
  } frame;
  thread_local runtime::io_comm record;
  textio::begin_record(record);
  for (const OutItem& item : items) textio::_f_wone3(record, item);
  // As a file without carriage control receives it: the other line-end
  // byte dropped.
  std::string text;
  text.reserve(record.out_len);
  for (size_t i = 0; i < record.out_len; ++i) {
    if (static_cast<unsigned char>(record.out[i]) != runtime::NON_EREC_var)
      text += record.out[i];
  }
  return text;
}

}  // namespace rio

namespace rio {

void write_warning(std::string_view text, float x) {
  runtime::run_statement(
      runtime::StmtKind::Write, kDefaultUnit, [&](runtime::io_comm&) {
        char number[textio::kRealTextMax];
        int len = textio::_wg_edit(x, runtime::no_lead_zero_var, number);
        std::string line = "Warning: ";
        line += text;
        std::string_view shown(number, static_cast<size_t>(len));
        line += ' ';
        line += shown.substr(shown.find_first_not_of(' '));
        line += '\n';
        runtime::write_direct(2, line);
      });
}

}  // namespace rio
