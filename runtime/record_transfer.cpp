// Whole records between the statements and a connection's block buffer:
// record ends on the way out, record cutting on the way in.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "block_io.h"
#include "error_report.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace rt {

namespace {

void fail_on(int failure, const io_comm& stmt) {
  if (failure != 0) _ioerr(failure, stmt);
}

// Output after input: the read-ahead in the block is given back to the file.
void switch_to_output(fcb& f) {
  if (!f.holds_input) return;
  f.after_cr = false;
  if (f.fill > f.pos) {
    ::lseek(f.fd, -static_cast<off_t>(f.fill - f.pos), SEEK_CUR);
  }
  f.fill = 0;
  f.pos = 0;
  f.holds_input = false;
}

void put_bytes(fcb& f, const char* bytes, size_t count, const io_comm& stmt) {
  while (count > 0) {
    // A full block goes out only when more bytes follow.
    if (f.fill == f.block.size()) fail_on(physical_write(f), stmt);
    size_t part = std::min(count, f.block.size() - f.fill);
    std::memcpy(f.block.data() + f.fill, bytes, part);
    f.fill += part;
    f.dirty = true;
    bytes += part;
    count -= part;
  }
}

void put_byte(fcb& f, unsigned char byte, const io_comm& stmt) {
  char c = static_cast<char>(byte);
  put_bytes(f, &c, 1, stmt);
}

// One system read into the block; false when the data is used up.
bool refill(fcb& f, const io_comm& stmt) {
  f.fill = 0;
  f.pos = 0;
  for (;;) {
    ssize_t n = ::read(f.fd, f.block.data(), f.block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) _ioerr(errno, stmt);
    f.fill = static_cast<size_t>(n);
    return n > 0;
  }
}

// The first LF, CR or (when tabs are expanded) tab from p on, or end.
const unsigned char* find_cut(const unsigned char* p, const unsigned char* end,
                              bool tabs) {
  for (; p != end; ++p) {
    unsigned char c = *p;
    if (c <= '\r' && (c == '\n' || c == '\r' || (c == '\t' && tabs))) break;
  }
  return p;
}

void expand_tab(std::string& record, size_t tab) {
  size_t stop = (record.size() / tab + 1) * tab;
  reserve_in_steps(record, stop);
  record.append(stop - record.size(), ' ');
}

// Cuts the next record out of the file into stmt.record; false when the data
// is used up. LF, CR LF and a lone CR each end a record, whatever the line
// ends of output.
bool cut_record(fcb& f, io_comm& stmt) {
  std::string& record = stmt.record;
  const auto tab = static_cast<size_t>(f.tab_size);
  bool any_byte = false;
  for (;;) {
    if (f.pos == f.fill && !refill(f, stmt)) {
      // Bytes after the last record end still make a final record.
      f.at_eof = true;
      return any_byte;
    }
    // 1. Drop the LF of a CR LF whose CR ended the record before.
    if (f.after_cr) {
      f.after_cr = false;
      if (f.block[f.pos] == '\n') {
        ++f.pos;
        continue;
      }
    }
    any_byte = true;
    // 2. Take plain bytes up to the next line end or tab.
    const unsigned char* start = f.block.data() + f.pos;
    const unsigned char* cut = find_cut(start, f.block.data() + f.fill, tab > 0);
    auto run = static_cast<size_t>(cut - start);
    reserve_in_steps(record, record.size() + run);
    record.append(reinterpret_cast<const char*>(start), run);
    f.pos += run;
    if (f.pos == f.fill) continue;
    unsigned char c = f.block[f.pos++];
    // 3. End the record at its line end at once: a CR's LF may not have
    // arrived yet, and an interactive writer waits for its next prompt.
    if (c == '\r') {
      f.after_cr = true;
      return true;
    }
    if (c == '\n') return true;
    // 4. Expand a tab to the next stop.
    expand_tab(record, tab);
  }
}

}  // namespace

void put_record(io_comm& stmt, std::string_view text) {
  fcb& f = *stmt.file;
  switch_to_output(f);
  if (f.carriage) {
    // The record end comes first and the record keeps its other line end.
    put_byte(f, EREC_CHR_var, stmt);
    put_bytes(f, text.data(), text.size(), stmt);
    put_byte(f, NON_EREC_var, stmt);
  } else {
    // Every other line-end byte is dropped on the way.
    const char non_erec = static_cast<char>(NON_EREC_var);
    for (;;) {
      size_t cut = text.find(non_erec);
      put_bytes(f, text.data(), std::min(cut, text.size()), stmt);
      if (cut == std::string_view::npos) break;
      text.remove_prefix(cut + 1);
    }
    put_byte(f, EREC_CHR_var, stmt);
  }
  if (f.write_through) fail_on(physical_write(f), stmt);
}

bool _fb_fill(io_comm& stmt) {
  fcb& f = *stmt.file;
  if (f.dirty) fail_on(flush_output(f), stmt);
  if (!f.holds_input) {
    f.fill = 0;
    f.pos = 0;
    f.holds_input = true;
  }
  // The record before stays the file's place until another one is read.
  if (stmt.holds_record) keep_place(stmt);
  stmt.record.clear();
  stmt.rec_pos = 0;
  if (f.at_eof || !cut_record(f, stmt)) return false;
  ++f.records_read;
  stmt.holds_record = true;
  return true;
}

}  // namespace rt
