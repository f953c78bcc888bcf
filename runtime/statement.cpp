#include "statement.h"

#include <algorithm>
#include <atomic>

#include "error_report.h"
#include "settings.h"

namespace runtime {

namespace {
// One statement at a time in the process: 0 free, 1 taken, 2 taken while
// another thread may be waiting. Only a release of state 2 wakes anyone, so
// a lock nobody waits for costs two atomic operations.
std::atomic<int> io_lib_lock{0};
io_comm the_statement;
}  // namespace

void _f_thread_enter_io() {
  int state = 0;
  if (io_lib_lock.compare_exchange_strong(state, 1, std::memory_order_acquire))
    return;
  if (state != 2) state = io_lib_lock.exchange(2, std::memory_order_acquire);
  while (state != 0) {
    io_lib_lock.wait(2, std::memory_order_relaxed);
    state = io_lib_lock.exchange(2, std::memory_order_acquire);
  }
}

void _f_thread_exit_io() {
  if (io_lib_lock.exchange(0, std::memory_order_release) == 2)
    io_lib_lock.notify_one();
}

io_comm& begin_statement(StmtKind kind, int32_t unit) {
  _f_thread_enter_io();
  io_comm& s = the_statement;
  s.caller_env = enter_statement_fp_env();
  read_options_once();
  s.kind = kind;
  s.unit = unit;
  s.file = nullptr;
  s.rules = run_failure_rules();
  return s;
}

void clear_statement(io_comm& s) {
  s.record = {};
  s.holds_record = false;
  s.rec_pos = 0;
  s.value = {};
  s.repeat = 0;
  s.record_end_mark = false;
  s.eof_latch = false;
}

void end_statement() {
  io_comm& s = the_statement;
  clear_statement(s);
  s.file = nullptr;
  leave_statement_fp_env(s.caller_env);
  _f_thread_exit_io();
}

void grow_in_steps(std::string& buffer, size_t needed) {
  constexpr size_t kStep = 8192;
  // Whole steps, at least doubling, so a long line costs linear time.
  size_t room = std::max(needed, buffer.capacity() * 2);
  room = (room + kStep - 1) / kStep * kStep;
  buffer.reserve(room);
}

}  // namespace runtime
