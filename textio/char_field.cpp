// A character field read with a layout of one width-less character edit: the
// first bytes of the next record, nothing in it a separator.
#include <algorithm>
#include <cstring>

#include "error_report.h"
#include "reader_unit.h"
#include "record_io.h"
#include "statement.h"
#include "unit_table.h"

namespace textio {

namespace {

// Takes up to width characters from the read position; a shorter record is
// padded with blanks.
std::string_view _getinput(runtime::io_comm& stmt, size_t width) {
  size_t left = stmt.record.size() - stmt.rec_pos;
  size_t taken = std::min(width, left);
  std::string_view text(stmt.record.data() + stmt.rec_pos, taken);
  stmt.rec_pos += taken;
  return text;
}

void _ra_edit(std::string_view taken, char* field, size_t width) {
  std::memcpy(field, taken.data(), taken.size());
  std::memset(field + taken.size(), ' ', width - taken.size());
}

// The field from the next record of the statement's connection.
void read_field(runtime::io_comm& stmt, char* field, int32_t field_len) {
  // This read never offers the end-of-file signal.
  if (!runtime::_fb_fill(stmt)) runtime::_ioend(stmt);
  auto width = static_cast<size_t>(std::max(field_len, 0));
  _ra_edit(_getinput(stmt, width), field, width);
}

}  // namespace

}  // namespace textio

namespace rio {

void read_character_field(int32_t unit, char* field, int32_t field_len) {
  runtime::run_statement(runtime::StmtKind::Read, unit,
                         [&](runtime::io_comm& stmt) {
                           runtime::find_transfer_unit(stmt);
                           textio::read_field(stmt, field, field_len);
                         });
}

void ReaderUnit::read_character_field(char* field, int32_t field_len) {
  runtime::run_own_statement(
      state_->stmt, runtime::StmtKind::Read, [&](runtime::io_comm& stmt) {
        if (stmt.file == nullptr)
          runtime::_ioerr(runtime::RtCode::NotOpenForRead, stmt);
        textio::read_field(stmt, field, field_len);
      });
}

}  // namespace rio
