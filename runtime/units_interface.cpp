// The unit side of the record interface: OPEN, CLOSE and STOP statements,
// where reading left off, and failures for a checker.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "direct_write.h"
#include "error_report.h"
#include "reader_unit.h"
#include "record_io.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace rio {

// The lambda does the open on the stmt that run_statement hands it. Action shrinks to one flag
// here, true just for Action::Read, so every other action opens alike.
void open_unit(int32_t unit, std::string_view name,
               std::optional<std::string_view> status, Action action) {
  runtime::run_statement(
      runtime::StmtKind::Open, unit, [&](runtime::io_comm& stmt) {
        runtime::_f_open3(stmt, name, status, action == Action::Read);
      });
}

void close_unit(int32_t unit, std::optional<std::string_view> status) {
  runtime::run_statement(
      runtime::StmtKind::Close, unit,
      [&](runtime::io_comm& stmt) { runtime::_f_close3(stmt, status); });
}

FileForm file_form() {
  runtime::IoLock lock;
  // Has to come before the two variables are read, so that the form returned reflects the options
  // even when no statement has run yet.
  runtime::read_options_once();
  return {static_cast<char>(runtime::EREC_CHR_var),
          static_cast<unsigned>(runtime::new_file_umask)};
}

RecordPlace last_record_place(int32_t unit) {
  runtime::IoLock lock;
  const runtime::fcb* f = runtime::find_reading_connection(unit);
  return f ? runtime::record_place_of(*f) : RecordPlace{};
}

void keep_records(int32_t unit, bool on) {
  runtime::IoLock lock;
  // A unit without a connection is passed over silently, so the request has an effect only once
  // the unit is connected.
  if (runtime::fcb* f = runtime::find_connection(unit)) {
    runtime::keep_records_of(*f, on);
  }
}

std::vector<RecordPlace> take_kept_records(int32_t unit) {
  runtime::IoLock lock;
  runtime::fcb* f = runtime::find_connection(unit);
  // An empty list can also mean that the unit has no connection.
  return f ? runtime::take_kept_records_of(*f) : std::vector<RecordPlace>{};
}

// The pointer is into message, so it lasts no longer than this exception object.
const char* ReadFailure::what() const noexcept { return message.c_str(); }

void set_failures_throw(bool on) {
  runtime::IoLock lock;
  // The runtime:: qualifier matters: unqualified, the call would find this function and recurse.
  // The two limit setters below are the same.
  runtime::set_failures_throw(on);
}

void set_record_limit(std::size_t bytes) {
  runtime::IoLock lock;
  runtime::set_record_limit(bytes);
}

void set_nul_record_limit(std::size_t bytes) {
  runtime::IoLock lock;
  runtime::set_nul_record_limit(bytes);
}

void fail_out_of_memory() {
  runtime::IoLock lock;
  runtime::_lerror(runtime::RtCode::RuntimeAllocation);
}

void stop_run(std::string_view code) {
  // The stop is a statement of its own but reads no options.
  runtime::IoLock lock;
  std::string text;
  // With print_stop_var set, code "7" gives " STOP 7" and an empty code " STOP", each with a
  // newline. Without it, "7" is written alone, and an empty or single-blank code leaves the text
  // empty.
  if (runtime::print_stop_var) text = code.empty() ? " STOP" : " STOP ";
  if (code.size() > 1 || (code.size() == 1 && code[0] != ' ')) {
    text += code;
    text += '\n';
  } else if (runtime::print_stop_var) {
    text += '\n';
  }
  runtime::write_direct(2, text);
  int failure = runtime::_close_all();
  if (failure != 0) runtime::_lerror(failure);
  // The code is only printed and never becomes the exit status; end_run is the way to pass one.
  // std::exit does not unwind this frame, so exit handlers run before the lock's destructor could.
  std::exit(0);
}

void end_run(int status) {
  runtime::IoLock lock;
  int failure = runtime::_close_all();
  if (failure != 0) runtime::_lerror(failure);
  std::exit(status);
}

}  // namespace rio
