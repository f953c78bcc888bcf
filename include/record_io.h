// The record interface: the only way the tool's own logic reaches free-form
// text input/output and the unit table. Every call is one input/output
// statement; failures never come back here, they end the run with a report,
// unless a checker has asked for them to be thrown (set_failures_throw).
#pragma once

// The run-time behind this interface keeps its short historical names:
//   io_comm: the state of the one running statement (runtime/statement.h)
//   fcb: a file control block, one connection of the unit table
//     (runtime/unit_table.h)
//   _findunit: the connection a statement's unit names, made if need be
//   _implicit_open: connects a unit no OPEN named to a file of its default
//     name (runtime/implicit_open.cpp)
//   _f_open3, _f_close3: the OPEN and CLOSE statements
//   _close_all: writes out and closes every file, as a run ends
//   _fb_fill: reads the next input record (runtime/record_transfer.cpp)
//   _f_thread_enter_io, _f_thread_exit_io: take and give back the statement
//     lock (runtime/statement.cpp)
//   _ioerr, _ioend, _lerror: a failed statement, an end of file no read asked
//     for, a failure outside any statement; each ends the run unless
//     failures are thrown (runtime/error_report.h)
//   EREC_CHR_var: the byte that ends every output record
//   NON_EREC_var: the other line-end byte; it and the other *_var names are
//     the run-time options (runtime/settings.h, runtime/options.cpp)
//   _f_rinit3, _f_rone3: a free-form read begun, one real item read
//   _ldinput: cuts the next value text; _skipspace skips blanks and tabs
//   _rdefg_edit: a value text checked and made a real (textio/free_input.cpp)
//   _numcheck: the character check of a real's text
//   _ascii_dbl: a checked text as a double (textio/numeric_parse.h)
//   _getinput, _ra_edit: a character field's bytes taken and blank-padded
//     (textio/char_field.cpp)
//   _f_winit3, _f_wone3, _f_wterm3: an output record begun, one item added,
//     the record handed on (textio/free_output.cpp)
//   _wg_edit: the text of one real in an output record
//   _dbl_ascii: the digit generator behind it (textio/real_format.h)
//   _wf_edit, _wed_edit, _nanorinf: its fixed form, exponent form, NaN / INF

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rio {

// The console: standard input for reads, standard output for writes.
inline constexpr int32_t kDefaultUnit = -1;

// One item of a free-form output statement.
struct OutItem {
  enum class Kind { Text, Integer, Real };
  Kind kind;
  std::string_view text;
  int32_t integer = 0;
  float real = 0.0f;
};

inline OutItem text(std::string_view t) { return {OutItem::Kind::Text, t}; }
inline OutItem integer(int32_t v) { return {OutItem::Kind::Integer, {}, v}; }
inline OutItem real(float v) { return {OutItem::Kind::Real, {}, 0, v}; }

// Status returned by read_free_form.
inline constexpr int kReadOk = 0;
inline constexpr int kReadEndOfFile = 2;

// What a connection is for. A unit that is only read (Read, with status
// "OLD") has its file opened for reading alone, so that a FIFO, a pipe or
// /dev/stdin meets its end when its writer closes it, and it may not be
// written; any other connection is opened for reading and writing where the
// system allows.
enum class Action { ReadWrite, Read };

// Connects a unit to the named file; the name may carry blanks on either side.
void open_unit(int32_t unit, std::string_view name,
               std::optional<std::string_view> status = std::nullopt,
               Action action = Action::ReadWrite);

// Writes out and disconnects a unit ("KEEP" or "DELETE", or no status).
void close_unit(int32_t unit,
                std::optional<std::string_view> status = std::nullopt);

// One free-form output statement: exactly one record.
void write_free_form(int32_t unit, std::initializer_list<OutItem> items);

// The text of the record that write_free_form would write with these items,
// the run-time options applied, without its line end, kept in memory: for
// outputs written whole and for a checker that sets a file's text against
// what the tool writes. It is no statement (no unit, no statement lock): it
// may run on many threads at once.
std::string record_text(std::initializer_list<OutItem> items);

// How the run writes a file of records, as OPEN and write_free_form do: the
// byte that ends each record (LF, or CR under -maceol) and the permission
// bits a new file is asked for (UMASK; 664 unless set).
struct FileForm {
  char record_end;
  unsigned new_file_mode;
};
FileForm file_form();

// One free-form input statement into 32-bit reals. Returns kReadOk, or
// kReadEndOfFile at the end of the data when want_end_signal is set.
// A null item keeps what it held.
int read_free_form(int32_t unit, std::initializer_list<float*> items,
                   bool want_end_signal);

// One value text as a real item of a free-form read takes it, the run-time
// options applied: the float the dialogue holds after reading the text as
// its answer. Blanks and tabs on either side are passed over; none for a
// text the read refuses, an empty one, or one that holds more than one
// value (a comma, a blank, a slash or an asterisk within it).
std::optional<float> real_value(std::string_view text);

// Takes the first field_len bytes of the next record, blank-filled.
void read_character_field(int32_t unit, char* field, int32_t field_len);

// One line "Warning: ", the text and the value of x, on standard error.
void write_warning(std::string_view text, float x);

// Where the last input statement on a unit left off: the line number of the
// last record it read (1 for the first line of the file; every record end
// counts one, and so does a last line without one) and that record's text as
// the statement saw it, tabs expanded. A statement that met the end of the
// file leaves the place at the last record of the file. A unit that is not
// connected, or has read nothing, gives line 0 and no text.
struct RecordPlace {
  int64_t line = 0;
  std::string text;
};
RecordPlace last_record_place(int32_t unit);

// While on for a connected unit, each record its statements read is kept
// with its line, as last_record_place gives them, until taken: a checker's
// view of the text around the values, from the one reading of the file
// (a FIFO is read once). Records of blanks alone are not kept. Off when the
// unit is connected.
void keep_records(int32_t unit, bool on);
std::vector<RecordPlace> take_kept_records(int32_t unit);

// A reader's bounds on the records of a ReaderUnit, as set_record_limit and
// set_nul_record_limit set them for the units of the table (0: none).
struct RecordBounds {
  std::size_t longest = 0;
  std::size_t nul_longest = 0;
};

// A file read through a unit of the reader's own, outside the unit table:
// no statement on another unit waits for its statements, nor its for theirs,
// so that threads reading different files read them at once. Its statements
// are those of a unit of the table opened with status "OLD" (the same
// records, values, places and failures), but every failure is thrown
// (ReadFailure, as under set_failures_throw(true)), under the bounds given.
// One thread at a time uses one; `unit` is the number its reports would
// name. The file is closed with the reader.
class ReaderUnit {
 public:
  // Throws ReadFailure where the OPEN fails.
  ReaderUnit(int32_t unit, std::string_view name, RecordBounds bounds,
             Action action = Action::Read);
  // A file's bytes in memory, read as its file would be (the caller keeps
  // `text` while the unit reads it); `label` is the file's name.
  struct Text {
    std::string_view label;
    std::string_view text;
  };
  ReaderUnit(int32_t unit, Text source, RecordBounds bounds);
  ~ReaderUnit();
  ReaderUnit(const ReaderUnit&) = delete;
  ReaderUnit& operator=(const ReaderUnit&) = delete;

  // As read_free_form, read_character_field, last_record_place,
  // keep_records and take_kept_records on a unit of the table.
  int read_free_form(std::initializer_list<float*> items, bool want_end_signal);
  void read_character_field(char* field, int32_t field_len);
  RecordPlace last_record_place() const;
  void keep_records(bool on);
  std::vector<RecordPlace> take_kept_records();
  // Closes the file now, as close_unit does; throws ReadFailure where that
  // fails. Later calls do nothing.
  void close();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A failure of a statement (reading a record, opening or closing a file,
// writing) while failures are thrown. line, record and column name a record
// only when its text failed; at the end of the file, on opening and on a
// system error they stay 0 and empty.
struct ReadFailure : std::exception {
  std::string message;  // the report's middle line, e.g. "Illegal character in
                        // numeric input"
  int64_t line = 0;     // the failing record's line number, as in RecordPlace
  std::string record;   // that record's text, as in RecordPlace
  int32_t column =
      0;  // 1-based byte column where the offending value text begins
  const char* what() const noexcept override;  // the message
};

// A record longer than a checker's bound (see set_record_limit), while
// failures are thrown: message "line longer than 1 MB" (the bound's size),
// line the number the record would have had, no record text.
struct RecordTooLong : ReadFailure {};

// A checker's bound on the records it reads, in bytes (tabs expanded): a
// statement meeting a longer record throws RecordTooLong as soon as the
// bound is passed, so a file without line ends costs no more memory than
// the bound. It holds only while failures are thrown: set it after
// set_failures_throw(true); set_failures_throw(false) clears it, and 0 (the
// default, pdprofile's) reads records of any length.
void set_record_limit(std::size_t bytes);

// A bound for a reader that takes records of any length as pdprofile does,
// but no endless run of NUL bytes (/dev/zero): a record that holds a NUL
// byte past its first `bytes` throws RecordTooLong ("NUL bytes on a line
// longer than 1 MB: not a text file"). It holds as set_record_limit's does.
void set_nul_record_limit(std::size_t bytes);

// While on, a failure that would end the run with a report throws
// ReadFailure instead: nothing is written to standard error, no file is
// closed and the run goes on. The statement is finished as it unwinds, so
// the unit can then be closed and reused. Off at the start of a run.
void set_failures_throw(bool on);

// Ends the run when the tool's own storage cannot grow: every file written
// out, the report without a unit line, exit status 255.
[[noreturn]] void fail_out_of_memory();

// Ends the run normally: every file written out and closed, exit status 0.
[[noreturn]] void stop_run(std::string_view code);

// Ends a run that has said why in its own words: every file written out
// and closed, no report, the exit status given.
[[noreturn]] void end_run(int status);

}  // namespace rio
