#include "statement.h"

#include <pthread.h>

#include <algorithm>

#include "settings.h"
#include "unit_table.h"

namespace rt {

namespace {
pthread_mutex_t io_lib_mutex = PTHREAD_MUTEX_INITIALIZER;
io_comm the_statement;
}  // namespace

void _f_thread_enter_io() { pthread_mutex_lock(&io_lib_mutex); }
void _f_thread_exit_io() { pthread_mutex_unlock(&io_lib_mutex); }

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
  if (s.holds_record) keep_place(s);
  s.record.clear();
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
