// Whole records between the statements and a connection's block buffer:
// record ends on the way out, record cutting on the way in.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "block_io.h"
#include "error_report.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace runtime {

namespace {

void fail_on(int failure, const io_comm& stmt) {
  if (failure != 0) _ioerr(failure, stmt);
}

// Before the block is overwritten, a last record that is viewed in it is
// copied out, so that it stays readable.
void keep_last_record(fcb& f) {
  const auto text = reinterpret_cast<uintptr_t>(f.last_record.data());
  const auto block = reinterpret_cast<uintptr_t>(f.block.data());
  if (text >= block && text < block + f.block.size()) {
    f.record_copy.assign(f.last_record);
    f.last_record = f.record_copy;
  }
}

// Output after input: the read-ahead in the block is given back to the file.
void switch_to_output(fcb& f) {
  if (!f.holds_input) return;
  keep_last_record(f);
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
  if (f.fill == f.block.size()) fail_on(physical_write(f), stmt);
  f.block[f.fill++] = byte;
  f.dirty = true;
}

// One system read into the block; false when the data is used up.
bool refill(fcb& f, const io_comm& stmt) {
  f.fill = 0;
  f.pos = 0;
  if (f.in_memory) {
    f.fill = std::min(f.block.size(), f.memory_left.size());
    std::memcpy(f.block.data(), f.memory_left.data(), f.fill);
    f.memory_left.remove_prefix(f.fill);
    return f.fill > 0;
  }
  for (;;) {
    ssize_t n = ::read(f.fd, f.block.data(), f.block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) _ioerr(errno, stmt);
    f.fill = static_cast<size_t>(n);
    return n > 0;
  }
}

// The first LF, CR or (when tabs are expanded) tab from p on, or end; the
// bytes up to block_end may be looked at.
const unsigned char* find_cut(const unsigned char* p, const unsigned char* end,
                              const unsigned char* block_end, bool tabs) {
#if defined(__SSE2__)
  // Sixteen bytes at a time while they lie in the block: a byte past end
  // that matches only says that none before it did.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i tab = _mm_set1_epi8(tabs ? '\t' : '\n');
  for (; p < end && block_end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
        _mm_cmpeq_epi8(bytes, tab));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return std::min(p + __builtin_ctz(mask), end);
  }
  if (p >= end) return end;
#else
  (void)block_end;
#endif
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

// Cuts the next record out of the file and views it in f.last_record; false
// when the data is used up, the last record then kept. LF, CR LF and a lone
// CR each end a record, whatever the line ends of output.
bool cut_record(fcb& f, io_comm& stmt) {
  std::string& copy = f.record_copy;
  const auto tab = static_cast<size_t>(f.tab_size);
  bool any_byte = false;
  for (;;) {
    if (f.pos == f.fill) {
      if (!any_byte) keep_last_record(f);
      if (!refill(f, stmt)) {
        // Bytes after the last record end still make a final record.
        f.at_eof = true;
        if (any_byte) f.last_record = copy;
        return any_byte;
      }
    }
    // 1. Drop the LF of a CR LF whose CR ended the record before.
    if (f.after_cr) {
      f.after_cr = false;
      if (f.block[f.pos] == '\n') {
        ++f.pos;
        continue;
      }
    }
    const unsigned char* start = f.block.data() + f.pos;
    const unsigned char* data_end = f.block.data() + f.fill;
    const unsigned char* cut =
        find_cut(start, data_end, f.block.data() + f.block.size(), tab > 0);
    const auto run = static_cast<size_t>(cut - start);
    // 2. View a whole record that lies in the block without a tab where it
    // is; 3. otherwise gather it in the copy, up to the next line end or tab.
    const bool viewed = !any_byte && cut != data_end && *cut != '\t';
    if (viewed) {
      f.last_record =
          std::string_view(reinterpret_cast<const char*>(start), run);
    } else {
      if (!any_byte) copy.clear();
      reserve_in_steps(copy, copy.size() + run);
      copy.append(reinterpret_cast<const char*>(start), run);
      // A record viewed in the block is never that long.
      check_record_bytes(
          stmt, copy.size(),
          std::string_view(reinterpret_cast<const char*>(start), run));
    }
    any_byte = true;
    check_record_length(stmt, viewed ? run : copy.size());
    f.pos += run;
    if (f.pos == f.fill) continue;
    unsigned char c = f.block[f.pos++];
    // 4. End the record at its line end at once: a CR's LF may not have
    // arrived yet, and an interactive writer waits for its next prompt.
    if (c == '\r' || c == '\n') {
      f.after_cr = c == '\r';
      if (!viewed) f.last_record = copy;
      return true;
    }
    // 5. Expand a tab to the next stop (a bound on records holds before
    // the blanks are made: tab stops may lie far apart).
    check_record_length(stmt, (copy.size() / tab + 1) * tab);
    expand_tab(copy, tab);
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
  stmt.record = {};
  stmt.rec_pos = 0;
  stmt.holds_record = false;
  if (f.at_eof || !cut_record(f, stmt)) return false;
  ++f.records_read;
  if (f.keeps_records &&
      f.last_record.find_first_not_of(" \t") != std::string_view::npos) {
    f.kept_records.emplace_back(f.records_read, f.last_record);
  }
  stmt.record = f.last_record;
  stmt.holds_record = true;
  return true;
}

}  // namespace runtime
