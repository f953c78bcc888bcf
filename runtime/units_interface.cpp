// The unit side of the record interface: OPEN, CLOSE and STOP statements,
// where reading left off, and failures for a checker.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "direct_write.h"
#include "error_report.h"
#include "record_io.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace rio {

void open_unit(int32_t unit, std::string_view name,
               std::optional<std::string_view> status, Action action) {
  rt::run_statement(rt::StmtKind::Open, unit, [&](rt::io_comm& stmt) {
    rt::_f_open3(stmt, name, status, action == Action::Read);
  });
}

void close_unit(int32_t unit, std::optional<std::string_view> status) {
  rt::run_statement(rt::StmtKind::Close, unit,
                    [&](rt::io_comm& stmt) { rt::_f_close3(stmt, status); });
}

FileForm file_form() {
  rt::IoLock lock;
  rt::read_options_once();
  return {static_cast<char>(rt::EREC_CHR_var),
          static_cast<unsigned>(rt::new_file_umask)};
}

RecordPlace last_record_place(int32_t unit) {
  rt::IoLock lock;
  RecordPlace place;
  if (const rt::fcb* f = rt::find_reading_connection(unit)) {
    place.line = f->records_read;
    place.text = std::string(f->last_record);
  }
  return place;
}

void keep_records(int32_t unit, bool on) {
  rt::IoLock lock;
  if (rt::fcb* f = rt::find_connection(unit)) {
    f->keeps_records = on;
    if (!on) f->kept_records.clear();
  }
}

std::vector<RecordPlace> take_kept_records(int32_t unit) {
  rt::IoLock lock;
  std::vector<RecordPlace> places;
  if (rt::fcb* f = rt::find_connection(unit)) {
    places.reserve(f->kept_records.size());
    for (auto& [line, text] : f->kept_records) {
      places.push_back({line, std::move(text)});
    }
    f->kept_records.clear();
  }
  return places;
}

const char* ReadFailure::what() const noexcept { return message.c_str(); }

void set_failures_throw(bool on) {
  rt::IoLock lock;
  rt::set_failures_throw(on);
}

void set_record_limit(std::size_t bytes) {
  rt::IoLock lock;
  rt::set_record_limit(bytes);
}

void set_nul_record_limit(std::size_t bytes) {
  rt::IoLock lock;
  rt::set_nul_record_limit(bytes);
}

void fail_out_of_memory() {
  rt::IoLock lock;
  rt::_lerror(rt::RtCode::RuntimeAllocation);
}

void stop_run(std::string_view code) {
  // The stop is a statement of its own but reads no options.
  rt::IoLock lock;
  std::string text;
  if (rt::print_stop_var) text = code.empty() ? " STOP" : " STOP ";
  if (code.size() > 1 || (code.size() == 1 && code[0] != ' ')) {
    text += code;
    text += '\n';
  } else if (rt::print_stop_var) {
    text += '\n';
  }
  rt::write_direct(2, text);
  int failure = rt::_close_all();
  if (failure != 0) rt::_lerror(failure);
  std::exit(0);
}

void end_run(int status) {
  rt::IoLock lock;
  int failure = rt::_close_all();
  if (failure != 0) rt::_lerror(failure);
  std::exit(status);
}

}  // namespace rio
