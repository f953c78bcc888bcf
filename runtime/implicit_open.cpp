/*
 * Gives a unit its file name from a default pattern or a console answer, trims it, and passes it
 * to connect_file with a disposition set by whether the file exists at that moment. An empty or
 * NUL-bearing name ends in _ioerr before anything is connected. Scratch files and the unit 9
 * choice stand apart from that path.
 */
#include "implicit_open.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "direct_write.h"
#include "error_report.h"
#include "settings.h"
#include "statement.h"
#include "unit_table.h"

namespace runtime {

namespace {

std::string default_file_name(int32_t unit) {
  char name[32];
  if (vax_names_var) {
    std::snprintf(name, sizeof name, "FOR%03d.DAT", unit);
  } else {
    std::snprintf(name, sizeof name, "fort.%d", unit);
  }
  return name;
}

std::string prompt_file_name(int32_t unit) {
  write_direct(1, "QORVATH I/O LIBRARY - file name needed on implicit open\n");
  write_direct(1, "Unit " + std::to_string(unit) + "? ");
  char answer[1024];
  ssize_t n;
  do {
    n = ::read(0, answer, sizeof answer);
  } while (n < 0 && errno == EINTR);
  // End of file or a failed read leaves an empty answer, which _implicit_open then refuses as a
  // bad file specification.
  std::string_view text(answer, n > 0 ? static_cast<size_t>(n) : 0);
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

fcb& _implicit_open(io_comm& stmt) {
  std::string name = file_prompt_var ? prompt_file_name(stmt.unit)
                                     : default_file_name(stmt.unit);
  std::string_view trimmed = trim_blanks(name);
  if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos) {
    _ioerr(RtCode::BadFileSpecification, stmt);
  }
  Disposition disposition =
      file_exists(std::string(trimmed)) ? Disposition::Old : Disposition::New;
  return connect_file(stmt, stmt.unit, trimmed, OpenStatus::Unknown,
                      disposition);
}

int32_t unit9_stream(int32_t for_default) {
  return unit9_console_var ? for_default : 0;
}

int create_scratch_file(fcb& f) {
  std::string path = std::string(scratch_directory()) + "/scratchXXXXXX";
  int fd = ::mkstemp(path.data());
  // Taken after mkstemp, which has written the real characters over the Xs in path.
  f.name = path;
  f.scratch = true;
  return fd;
}

}  // namespace runtime
