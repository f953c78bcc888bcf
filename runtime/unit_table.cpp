/*
 * Binds unit numbers to console streams and files, and opens, finds and closes those connections.
 * A read or write enters through `_findunit`, which looks in the table first, then maps the unit
 * to a console stream, and only then opens a file implicitly. OPEN and CLOSE statements change the
 * same table through `_f_open3` and `_f_close3`. The table and `last_found` are shared by the
 * whole process and no lock is taken here, so callers that reach them must hold the statement
 * lock. A reader's own connections are built by the same helpers but never enter the table.
 */
#include "unit_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "block_io.h"
#include "error_report.h"
#include "implicit_open.h"
#include "settings.h"
#include "statement.h"

namespace runtime {

// Entry 1 serves reads and entry 0 writes. The pointers are raw and point into the table's
// connections, so each change to the table must clear both entries or `find_transfer_unit` would
// follow a dangling one.
FoundUnit last_found[2];

namespace {

// In order of connection; a lookup takes the first match.
std::vector<std::unique_ptr<fcb>> unit_table;

void forget_found() {
  last_found[0] = {};
  last_found[1] = {};
}

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The table holds pointers, so the returned reference stays good when the vector grows; it ends
// only when this connection is removed.
fcb& append_connection(std::unique_ptr<fcb> f) {
  forget_found();
  unit_table.push_back(std::move(f));
  return *unit_table.back();
}

// Destroys the connection: `f` and every view of its name or last record are dead afterwards.
void remove_connection(const fcb* f) {
  forget_found();
  for (auto it = unit_table.begin(); it != unit_table.end(); ++it) {
    if (it->get() == f) {
      unit_table.erase(it);
      return;
    }
  }
}

std::unique_ptr<fcb> new_connection(int32_t unit, size_t block_size) {
  // Must come before `tab_size_var` is copied below, since the connection keeps the value it is
  // given here.
  read_tab_size_once();
  auto f = std::make_unique<fcb>();
  f->unit = unit;
  f->block.resize(block_size);
  f->tab_size = tab_size_var;
  return f;
}

std::unique_ptr<fcb> console_connection(int32_t unit, int fd, bool reads) {
  auto f = new_connection(unit, kConsoleBlockSize);
  f->fd = fd;
  f->console = true;
  f->may_read = reads;
  f->may_write = !reads;
  // Each record goes out as soon as it is finished, so a prompt is visible before the program
  // waits for input.
  f->write_through = true;
  f->carriage = default_carriage_var;
  return f;
}

// Console connections are made on first use: input and output together.
fcb& console(int32_t reserved_unit) {
  if (fcb* f = find_connection(reserved_unit)) return *f;
  if (reserved_unit == kConsoleErrorUnit) {
    return append_connection(console_connection(kConsoleErrorUnit, 2, false));
  }
  append_connection(console_connection(kConsoleInputUnit, 0, true));
  append_connection(console_connection(kConsoleOutputUnit, 1, false));
  // Looked up again because either of the two just added may be the one asked for.
  return *find_connection(reserved_unit);
}

// The console stream a unit stands for, or 0 when it stands for none.
int32_t console_map(int32_t unit, StmtKind kind) {
  // Only -1 and 9 depend on the statement kind. Unit 5 is console input even for a write, which
  // `_findunit` then refuses because that connection has `may_write` false.
  int32_t for_default =
      kind == StmtKind::Read ? kConsoleInputUnit : kConsoleOutputUnit;
  switch (unit) {
    case -1:
      return for_default;
    case 5:
      return kConsoleInputUnit;
    case 6:
      return kConsoleOutputUnit;
    case 0:
      return kConsoleErrorUnit;
    case 9:
      return unit9_stream(for_default);
    default:
      return 0;
  }
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  text = trim_trailing_blanks(text);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

bool file_exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

namespace {

bool is_folder(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace {

std::unique_ptr<fcb> file_connection(io_comm& stmt, int32_t unit,
                                     std::string_view name, OpenStatus status,
                                     Disposition disposition, bool read_only) {
  auto f = new_connection(unit, kFileBlockSize);
  f->name = std::string(name);
  f->status = status;
  int fd = -1;
  switch (disposition) {
    case Disposition::Old: {
      // A file that can't be both read and written is still opened, for reading alone, so an OPEN
      // of a write-protected file succeeds.
      int mode =
          ::access(f->name.c_str(), R_OK | W_OK) == 0 ? O_RDWR : O_RDONLY;
      // A file only read is opened for reading alone: the reader of a FIFO
      // that held it for writing too would be its own writer and never meet
      // the end. A folder keeps the open it always had, refused where it may
      // be written, so that such an OPEN still fails as the OPEN.
      f->read_only = read_only;
      if (read_only && mode == O_RDWR && !is_folder(f->name)) mode = O_RDONLY;
      fd = ::open(f->name.c_str(), mode | O_CLOEXEC);
      f->existed = true;
      break;
    }
    case Disposition::New:
      fd = ::open(f->name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                  new_file_umask);
      break;
    case Disposition::Scratch:
      fd = create_scratch_file(*f);
      break;
  }
  // `f` still owns the half-made connection here and it has not reached the table, so a thrown
  // failure leaves no entry behind.
  if (fd < 0) _ioerr(errno, stmt);
  f->fd = fd;
  // Connections are readable and writable, even when the system gave less,
  // unless they are only to be read.
  f->may_read = true;
  f->may_write = !f->read_only;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    f->truncate_pending = true;
  } else {
    // Pipes, terminals and other non-regular files get each record at once instead of when a block
    // fills.
    f->write_through = true;
  }
  return f;
}

// A file's name as an OPEN takes it: trailing blanks dropped; none that the
// system would cut at a NUL byte and open another file by.
std::string_view file_name_of(io_comm& stmt, std::string_view name) {
  // Leading blanks go too: "  A.DAT " becomes "A.DAT". The result is a view into `name`, which
  // must outlive it.
  std::string_view trimmed = trim_blanks(name);
  if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos) {
    _ioerr(RtCode::BadFileSpecification, stmt);
  }
  return trimmed;
}

}  // namespace

fcb& connect_file(io_comm& stmt, int32_t unit, std::string_view name,
                  OpenStatus status, Disposition disposition, bool read_only) {
  return append_connection(
      file_connection(stmt, unit, name, status, disposition, read_only));
}

std::unique_ptr<fcb> open_own_file(io_comm& stmt, std::string_view name,
                                   bool read_only) {
  std::string_view trimmed = file_name_of(stmt, name);
  return file_connection(stmt, stmt.unit, trimmed, OpenStatus::Old,
                         Disposition::Old, read_only);
}

namespace {

std::optional<OpenStatus> parse_open_status(std::string_view text) {
  // Only trailing blanks and letter case are forgiven: "old  " is accepted, " OLD" is not.
  std::string upper(trim_trailing_blanks(text));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "OLD") return OpenStatus::Old;
  if (upper == "NEW") return OpenStatus::New;
  if (upper == "SCRATCH") return OpenStatus::Scratch;
  if (upper == "REPLACE") return OpenStatus::Replace;
  if (upper == "UNKNOWN") return OpenStatus::Unknown;
  return std::nullopt;
}

// Closes one connection; returns the first failure, or 0.
int close_connection(fcb& f, bool remove_file) {
  // Buffered output must be written while the descriptor is still open. Later steps run even after
  // a failure, but only the first failure is reported. The table entry is left for the caller to
  // remove.
  int failure = flush_output(f);
  if (!f.in_memory && ::close(f.fd) != 0 && failure == 0) failure = errno;
  if (!f.temp_name.empty()) {
    // The new file replaces the old only whole.
    int replaced = finish_replacement(f, failure == 0 && !f.write_failed);
    if (failure == 0) failure = replaced;
  }
  // `remove` stands before the `failure == 0` test so that the file is deleted even when the flush
  // or close failed.
  if ((remove_file || f.scratch) && ::remove(f.name.c_str()) != 0 &&
      failure == 0) {
    failure = errno;
  }
  return failure;
}

}  // namespace

fcb* find_connection(int32_t unit) {
  for (auto& f : unit_table) {
    if (f->unit == unit) return f.get();
  }
  return nullptr;
}

const fcb* find_reading_connection(int32_t unit) {
  // An explicit connection wins over the console: once unit 5 is opened on a file, reads of 5 use
  // that file.
  if (unit >= 0) {
    if (const fcb* f = find_connection(unit)) return f;
  }
  int32_t reserved = console_map(unit, StmtKind::Read);
  return reserved != 0 ? find_connection(reserved) : nullptr;
}

fcb& _findunit(io_comm& stmt) {
  bool transfer = stmt.kind == StmtKind::Read || stmt.kind == StmtKind::Write;
  // Unit -1 means the console and makes sense only for a read or write. Reserved numbers such as
  // -2 are refused when a statement names them.
  if (stmt.unit < -1 || (stmt.unit == -1 && !transfer)) {
    _ioerr(RtCode::IllegalUnit, stmt);
  }
  fcb* f = stmt.unit >= 0 ? find_connection(stmt.unit) : nullptr;
  if (f == nullptr) {
    if (int32_t reserved = console_map(stmt.unit, stmt.kind)) {
      f = &console(reserved);
    }
  }
  if (f == nullptr) f = &_implicit_open(stmt);
  if (stmt.kind == StmtKind::Read && !f->may_read) {
    _ioerr(RtCode::NotOpenForRead, stmt);
  }
  if (stmt.kind == StmtKind::Write && !f->may_write) {
    _ioerr(RtCode::NotOpenForWrite, stmt);
  }
  stmt.file = f;
  // Stored last for two reasons: making a connection above clears the entries, and
  // `find_transfer_unit` skips the permission checks, so only a unit that passed them may be
  // remembered.
  if (transfer) last_found_for(stmt.kind) = {stmt.unit, f};
  return *f;
}

void _f_open3(io_comm& stmt, std::string_view name,
              std::optional<std::string_view> status_text, bool read_only) {
  OpenStatus status = OpenStatus::Unknown;
  if (status_text) {
    std::optional<OpenStatus> parsed = parse_open_status(*status_text);
    if (!parsed) _ioerr(RtCode::BadIolistSpecifier, stmt);
    status = *parsed;
  }
  if (stmt.unit < 0) _ioerr(RtCode::IllegalUnit, stmt);

  if (fcb* open = find_connection(stmt.unit)) {
    // Leading blanks count here: only trailing ones are ignored.
    if (trim_trailing_blanks(name) == open->name) {
      // UNKNOWN agrees with whatever status the unit was opened with; a unit opened as OLD and
      // opened again as NEW is a mismatch.
      bool agrees = (status == open->status || status == OpenStatus::Unknown) &&
                    read_only == open->read_only;
      if (!agrees) _ioerr(RtCode::OpenSpecsMismatch, stmt);
      return;  // same file: the connection and its position stay
    }
    int failure = close_connection(*open, false);
    // Removed before the failure is reported, so the table never keeps a connection whose
    // descriptor is closed.
    remove_connection(open);
    if (failure != 0) _ioerr(failure, stmt);
  }

  if (status == OpenStatus::Scratch) {
    // The name is tested untrimmed, so even one made only of blanks is refused.
    if (!name.empty()) _ioerr(RtCode::BadFileSpecification, stmt);
    connect_file(stmt, stmt.unit, {}, status, Disposition::Scratch);
    return;
  }
  std::string_view trimmed = file_name_of(stmt, name);
  // The system calls need a terminating NUL, which a view does not promise.
  std::string file_name(trimmed);
  Disposition disposition = Disposition::Old;
  switch (status) {
    case OpenStatus::Old:
      break;
    case OpenStatus::Unknown:
      disposition =
          file_exists(file_name) ? Disposition::Old : Disposition::New;
      break;
    case OpenStatus::New:
      if (file_exists(file_name)) _ioerr(RtCode::NewForExistingFile, stmt);
      disposition = Disposition::New;
      break;
    case OpenStatus::Replace:
      ::unlink(file_name.c_str());
      disposition = Disposition::New;
      break;
    case OpenStatus::Scratch:
      break;
  }
  connect_file(stmt, stmt.unit, trimmed, status, disposition,
               read_only && disposition == Disposition::Old);
}

void _f_close3(io_comm& stmt, std::optional<std::string_view> status_text) {
  if (stmt.unit < 0) _ioerr(RtCode::IllegalUnit, stmt);
  fcb* f = find_connection(stmt.unit);
  // The status text is not looked at in this case.
  if (f == nullptr) return;  // nothing connected: nothing to do
  bool remove_file = false;
  if (status_text) {
    std::string upper(trim_trailing_blanks(*status_text));
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "DELETE") {
      remove_file = true;
    } else if (upper != "KEEP") {
      _ioerr(RtCode::BadIolistSpecifier, stmt);
    }
  }
  int failure = close_connection(*f, remove_file);
  remove_connection(f);
  if (failure != 0) _ioerr(failure, stmt);
}

int _close_all() {
  int first_failure = 0;
  // Every file is written out even when an earlier one failed.
  for (auto& f : unit_table) {
    // Descriptors 0 to 2 stay open for the rest of the process; `put_record` has already written
    // out their records.
    if (f->console) continue;
    int failure = close_connection(*f, false);
    if (first_failure == 0) first_failure = failure;
  }
  forget_found();
  unit_table.clear();
  return first_failure;
}

std::unique_ptr<fcb> own_memory_connection(int32_t unit, std::string_view label,
                                           std::string_view text) {
  auto f = new_connection(unit, kFileBlockSize);
  f->name = std::string(label);
  f->status = OpenStatus::Old;
  f->read_only = true;
  f->existed = true;
  f->may_read = true;
  f->in_memory = true;
  // Not copied here: the caller's bytes must last as long as the connection reads. `refill` takes
  // them a block at a time, so 20000 bytes arrive as 8192, 8192 and 3616.
  f->memory_left = text;
  return f;
}

// The caller still owns `f` and destroys it afterwards.
int close_own_file(fcb& f) { return close_connection(f, false); }

}  // namespace runtime
