#include "error_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "direct_write.h"
#include "statement.h"
#include "unit_table.h"

namespace rt {

namespace {

constexpr std::string_view header_texts[] = {"QORVATH Runtime Error:",
                                             "System Error:"};

constexpr std::string_view kind_names[] = {
    "REWIND", "BACKSPACE", "OPEN", "CLOSE", "INQUIRE", "READ", "WRITE", "ENDFILE",
};

bool files_closed_for_report = false;

[[noreturn]] void report_and_exit(int code, const io_comm* stmt) {
  bool run_time = io_message(code).data() != nullptr;
  std::string report = "? ";
  report += header_texts[run_time ? 0 : 1];
  report += "\n? ";
  if (run_time) {
    report += io_message(code);
  } else {
    report += std::strerror(code);
  }
  report += '\n';
  if (stmt != nullptr) {
    report += "? ";
    report += kind_names[static_cast<int>(stmt->kind)];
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

}  // namespace

[[noreturn]] void _ioerr(int code, const io_comm& stmt) {
  close_files_first();
  report_and_exit(code, &stmt);
}

[[noreturn]] void _ioend(const io_comm& stmt) {
  _ioerr(RtCode::ReadPastEndOfFile, stmt);
}

[[noreturn]] void _lerror(int code) {
  close_files_first();
  report_and_exit(code, nullptr);
}

}  // namespace rt
