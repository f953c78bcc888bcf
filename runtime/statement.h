// The state of the one input/output statement that runs at a time, and the
// statement frame: lock, options, floating-point environment.
#pragma once

#include <cfenv>
#include <cstdint>
#include <string>
#include <string_view>

#include "fp_env.h"

namespace runtime {

struct fcb;

// Statement kinds, numbered as the reports name them.
enum class StmtKind : int {
  Rewind = 0,
  Backspace = 1,
  Open = 2,
  Close = 3,
  Inquire = 4,
  Read = 5,
  Write = 6,
  Endfile = 7,
};

// How a statement's failures end, and the checker's bounds on the records
// it reads (error_report.h): the run's settings, taken as a statement of the
// unit table begins, or a reader's own for a unit outside it.
struct FailureRules {
  bool thrown = false;          // rio::ReadFailure instead of the report
  size_t record_limit = 0;      // 0 reads records of any length
  size_t nul_record_limit = 0;  // 0: NUL bytes on lines of any length
};

struct io_comm {
  StmtKind kind = StmtKind::Write;
  int32_t unit = -1;  // as the statement named it; -1 is the console
  fcb* file = nullptr;
  SavedFpEnv caller_env{};
  FailureRules rules{};

  // Input: the current record (the connection's last one read) and the
  // read position in it.
  std::string_view record;
  size_t rec_pos = 0;
  bool holds_record = false;  // false before the first record and at the end
  // Free-form scanning.
  std::string_view
      value;  // the value text being taken, in record; empty for a null
  int32_t repeat = 0;
  bool record_end_mark = false;
  bool eof_latch = false;

  // Output: the record being built, out_len bytes at the start of out.
  std::string out;
  size_t out_len = 0;
  bool text_last = false;
};

// Starts a statement: takes the statement lock, reads the options on the
// first statement of the run, and switches to rounding to nearest with every
// floating-point exception masked, keeping the caller's settings and flags.
io_comm& begin_statement(StmtKind kind, int32_t unit);

// Leaves the input state empty for the next statement, and gives back the
// caller's floating-point settings and the lock. Also runs when a thrown
// failure leaves the statement.
void end_statement();

// Empties a statement's input state for the next statement on it.
void clear_statement(io_comm& stmt);

void _f_thread_enter_io();
void _f_thread_exit_io();

// Holds the statement lock for a scope outside any statement.
struct IoLock {
  IoLock() { _f_thread_enter_io(); }
  IoLock(const IoLock&) = delete;
  IoLock& operator=(const IoLock&) = delete;
  ~IoLock() { _f_thread_exit_io(); }
};

// Runs body(stmt) as one statement; running out of memory anywhere in it ends
// the run with the allocation report. The statement ends however body leaves.
template <class Body>
auto run_statement(StmtKind kind, int32_t unit, Body body);

// Runs body(stmt) as one statement on a statement frame of the caller's own
// (a unit outside the table, whose file the caller set in stmt.file), without
// the statement lock: only the floating-point environment is the statement's.
// The options must have been read (read_options_once) before.
template <class Body>
auto run_own_statement(io_comm& stmt, StmtKind kind, Body body);

void grow_in_steps(std::string& buffer, size_t needed);

// Grows a statement buffer by whole steps of 8192 bytes (never shrinks).
inline void reserve_in_steps(std::string& buffer, size_t needed) {
  if (needed > buffer.capacity()) grow_in_steps(buffer, needed);
}

}  // namespace runtime

#include <new>

#include "error_report.h"

namespace runtime {

struct StatementEnd {
  StatementEnd() = default;
  StatementEnd(const StatementEnd&) = delete;
  StatementEnd& operator=(const StatementEnd&) = delete;
  ~StatementEnd() { end_statement(); }
};

template <class Body>
auto run_statement(StmtKind kind, int32_t unit, Body body) {
  io_comm& stmt = begin_statement(kind, unit);
  StatementEnd end;
  try {
    return body(stmt);
  } catch (const std::bad_alloc&) {
    _ioerr(RtCode::BufferAllocation, stmt);
  }
}

template <class Body>
auto run_own_statement(io_comm& stmt, StmtKind kind, Body body) {
  struct OwnEnd {
    io_comm& stmt;
    ~OwnEnd() {
      clear_statement(stmt);
      leave_statement_fp_env(stmt.caller_env);
    }
  };
  stmt.kind = kind;
  stmt.caller_env = enter_statement_fp_env();
  OwnEnd end{stmt};
  try {
    return body(stmt);
  } catch (const std::bad_alloc&) {
    _ioerr(RtCode::BufferAllocation, stmt);
  }
}

inline void check_record_bytes(const io_comm& stmt, size_t length,
                               std::string_view part) {
  const size_t bound = stmt.rules.nul_record_limit;
  if (bound != 0 && length > bound &&
      part.find('\0') != std::string_view::npos) {
    throw_nul_record(stmt);
  }
}

inline void check_record_length(const io_comm& stmt, size_t length) {
  const size_t bound = stmt.rules.record_limit;
  if (bound != 0 && length > bound) throw_record_too_long(stmt);
}

}  // namespace runtime
