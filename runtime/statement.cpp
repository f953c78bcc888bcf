#include "statement.h"

#include <algorithm>
#include <atomic>

#include "settings.h"

namespace rt {

namespace {
// One statement at a time in the process. A statement is far shorter than
// a thread's time slice, so a waiting thread sleeps on the flag rather than
// spinning.
std::atomic<bool> io_lib_lock{false};
io_comm the_statement;
}  // namespace

void _f_thread_enter_io() {
  while (io_lib_lock.exchange(true, std::memory_order_acquire)) {
    io_lib_lock.wait(true, std::memory_order_relaxed);
  }
}

void _f_thread_exit_io() {
  io_lib_lock.store(false, std::memory_order_release);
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
  return s;
}

void end_statement() {
  io_comm& s = the_statement;
  s.record = {};
  s.holds_record = false;
  s.rec_pos = 0;
  s.value = {};
  s.repeat = 0;
  s.record_end_mark = false;
  s.eof_latch = false;
  s.file = nullptr;
  leave_statement_fp_env(s.caller_env);
  _f_thread_exit_io();
}

void grow_in_steps(std::string& buffer, size_t needed) {
  constexpr size_t step = 8192;
  // Whole steps, at least doubling, so a long line costs linear time.
  size_t room = std::max(needed, buffer.capacity() * 2);
  room = (room + step - 1) / step * step;
  buffer.reserve(room);
}

}  // namespace rt
