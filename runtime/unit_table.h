// The unit table: numbered units bound to the console streams and to named
// files, each connection with its block buffer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "statement.h"

namespace runtime {

struct io_comm;

inline constexpr int32_t kConsoleInputUnit = -2;
inline constexpr int32_t kConsoleOutputUnit = -3;
inline constexpr int32_t kConsoleErrorUnit = -4;

inline constexpr size_t kFileBlockSize = 8192;
inline constexpr size_t kConsoleBlockSize = 256;

enum class OpenStatus { Old, New, Scratch, Replace, Unknown };

// One connection.
struct fcb {
  int32_t unit = 0;
  std::string name;  // without leading and trailing blanks
  int fd = -1;
  bool may_read = false;
  bool may_write = false;
  OpenStatus status = OpenStatus::Unknown;  // as the OPEN gave it
  bool read_only = false;                   // opened to be read only
  bool console = false;
  bool scratch = false;
  bool write_through = false;
  bool truncate_pending = false;
  // An existing file being replaced whole: written into `temp_name` beside
  // it, renamed over `replaced_name` when the connection closes; the old
  // file stays open on `replaced_fd` until then.
  bool existed = false;  // the file was there before the OPEN
  std::string temp_name;
  std::string replaced_name;
  int replaced_fd = -1;
  bool write_failed = false;  // a block could not be written
  bool dirty = false;
  bool carriage = false;
  std::vector<unsigned char> block;
  size_t fill = 0;  // bytes in the block
  size_t pos = 0;   // read position in the block
  bool holds_input = false;
  bool at_eof = false;  // the data is used up: every later read meets it again
  bool after_cr =
      false;  // the last record ended in CR: an LF next belongs to it
  int64_t records_read = 0;  // line number of the last record read
  // That record's text, tabs expanded: in the block while it lies there
  // whole, else in record_copy.
  std::string_view last_record;
  std::string record_copy;
  // While a checker asks for them, every record read that holds more than
  // blanks, with its line, until the checker takes them.
  bool keeps_records = false;
  std::vector<std::pair<int64_t, std::string>> kept_records;
  int tab_size = 8;
  // A reader's own unit over bytes in memory (fd -1): what is left of them
  // to be read, the caller's to keep.
  bool in_memory = false;
  std::string_view memory_left;
};

enum class Disposition { Old, New, Scratch };

// Opens the file of a new connection and adds it to the table; a failure
// discards the half-made connection. An old file only read is opened for
// reading alone.
fcb& connect_file(io_comm& stmt, int32_t unit, std::string_view name,
                  OpenStatus status, Disposition disposition,
                  bool read_only = false);

// The file of a connection of a reader's own, outside the table (no other
// statement finds it by its unit), opened as an OPEN with status "OLD" opens
// it (only to be read when `read_only`); stmt.unit names it in reports.
std::unique_ptr<fcb> open_own_file(io_comm& stmt, std::string_view name,
                                   bool read_only);
// Such a connection reading `text` as its file, named `label`.
std::unique_ptr<fcb> own_memory_connection(int32_t unit, std::string_view label,
                                           std::string_view text);
// Closes such a connection; the first failure, or 0.
int close_own_file(fcb& f);

bool file_exists(const std::string& name);

// The text without the blanks on either side.
std::string_view trim_blanks(std::string_view text);

// The connection a read or write statement uses, connecting it when needed.
fcb& _findunit(io_comm& stmt);

// The connection the last read and the last write statement found, by the
// unit they named; forgotten whenever the table changes.
struct FoundUnit {
  int32_t unit = 0;
  fcb* file = nullptr;
};
extern FoundUnit last_found[2];

// The entry of last_found for a read or a write statement.
inline FoundUnit& last_found_for(StmtKind kind) {
  return last_found[kind == StmtKind::Read ? 1 : 0];
}

// _findunit for a transfer statement: most name the unit the one before did.
inline fcb& find_transfer_unit(io_comm& stmt) {
  const FoundUnit& found = last_found_for(stmt.kind);
  if (found.file != nullptr && found.unit == stmt.unit) {
    stmt.file = found.file;
    return *found.file;
  }
  return _findunit(stmt);
}

// A connection of the table by unit number, or nullptr.
fcb* find_connection(int32_t unit);

// The connection a read on the unit would use if it is already made, or
// nullptr; never connects anything.
const fcb* find_reading_connection(int32_t unit);

// OPEN and CLOSE statements (the statement frame is the caller's).
void _f_open3(io_comm& stmt, std::string_view name,
              std::optional<std::string_view> status, bool read_only = false);
void _f_close3(io_comm& stmt, std::optional<std::string_view> status);

// Writes out and closes every file connection and empties the table.
// Returns the first failure (a system error number or a run-time code), or 0.
int _close_all();

// Hands one finished output record to the connection; the record end follows.
void put_record(io_comm& stmt, std::string_view text);

// Reads the next input record of the statement's connection and views it in
// stmt.record; false at end of file, and the last record read stays.
bool _fb_fill(io_comm& stmt);

}  // namespace runtime
