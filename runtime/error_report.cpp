#include "error_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "direct_write.h"
#include "record_io.h"
#include "statement.h"
#include "unit_table.h"

namespace runtime {

namespace {

constexpr std::string_view kHeaderTexts[] = {"QORVATH Runtime Error:",
                                             "System Error:"};

constexpr std::string_view kKindNames[] = {
    "REWIND",  "BACKSPACE", "OPEN",  "CLOSE",
    "INQUIRE", "READ",      "WRITE", "ENDFILE",
};

bool files_closed_for_report = false;
bool failures_throw = false;
size_t record_limit = 0;
size_t nul_record_limit = 0;

bool is_run_time_code(int code) { return io_message(code).data() != nullptr; }

// The report's middle line: the run-time message or the system's own text.
std::string failure_message(int code) {
  if (is_run_time_code(code)) return std::string(io_message(code));
  return std::strerror(code);
}

// The failure as a checker sees it: the record the statement held, if any,
// and the value text it was taking from it.
[[noreturn]] void throw_failure(int code, const io_comm* stmt) {
  rio::ReadFailure failure;
  failure.message = failure_message(code);
  if (stmt != nullptr && stmt->holds_record) {
    failure.line = stmt->file->records_read;
    failure.record = std::string(stmt->record);
    // A value text is always a view into the record it was taken from.
    if (!stmt->value.empty()) {
      failure.column =
          static_cast<int32_t>(stmt->value.data() - stmt->record.data() + 1);
    }
  }
  throw failure;
}

[[noreturn]] void report_and_exit(int code, const io_comm* stmt) {
  std::string report = "? ";
  report += kHeaderTexts[is_run_time_code(code) ? 0 : 1];
  report += "\n? ";
  report += failure_message(code);
  report += '\n';
  if (stmt != nullptr) {
    report += "? ";
    report += kKindNames[static_cast<int>(stmt->kind)];
    report += "(UNIT=";
    report += stmt->unit == -1 ? std::string("*") : std::to_string(stmt->unit);
    report += ",...\n";
  }
  write_direct(2, report);
  std::exit(255);
}

// Every file is written out before anything is printed. A failure in doing so
// is reported in place of the original one, without the unit line.
void close_files_first() {
  if (files_closed_for_report) return;
  files_closed_for_report = true;
  int failure = _close_all();
  if (failure != 0) report_and_exit(failure, nullptr);
}

// The bound in the units a reader would name it by.
std::string bytes_text(size_t bytes) {
  constexpr size_t kMegabyte = size_t{1} << 20, kKilobyte = size_t{1} << 10;
  if (bytes % kMegabyte == 0) return std::to_string(bytes / kMegabyte) + " MB";
  if (bytes % kKilobyte == 0) return std::to_string(bytes / kKilobyte) + " KB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

void set_failures_throw(bool on) {
  failures_throw = on;
  if (!on) record_limit = nul_record_limit = 0;
}

void set_record_limit(size_t bytes) {
  record_limit = failures_throw ? bytes : 0;
}

void set_nul_record_limit(size_t bytes) {
  nul_record_limit = failures_throw ? bytes : 0;
}

FailureRules run_failure_rules() {
  return {failures_throw, record_limit, nul_record_limit};
}

[[noreturn]] void throw_nul_record(const io_comm& stmt) {
  rio::RecordTooLong failure;
  failure.message = "NUL bytes on a line longer than " +
                    bytes_text(stmt.rules.nul_record_limit) +
                    ": not a text file";
  failure.line = stmt.file->records_read + 1;
  throw failure;
}

[[noreturn]] void throw_record_too_long(const io_comm& stmt) {
  rio::RecordTooLong failure;
  failure.message = "line longer than " + bytes_text(stmt.rules.record_limit);
  failure.line = stmt.file->records_read + 1;
  throw failure;
}

[[noreturn]] void _ioerr(int code, const io_comm& stmt) {
  if (stmt.rules.thrown) throw_failure(code, &stmt);
  close_files_first();
  report_and_exit(code, &stmt);
}

[[noreturn]] void _ioend(const io_comm& stmt) {
  _ioerr(RtCode::ReadPastEndOfFile, stmt);
}

[[noreturn]] void _lerror(int code) {
  if (failures_throw) throw_failure(code, nullptr);
  close_files_first();
  report_and_exit(code, nullptr);
}

}  // namespace runtime
