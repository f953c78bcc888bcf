// The record interface: the only way the tool's own logic reaches free-form
// text input/output and the unit table. Every call is one input/output
// statement; failures never come back here, they end the run with a report,
// unless a checker has asked for them to be thrown (set_failures_throw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace rio {

// The console: standard input for reads, standard output for writes.
inline constexpr int32_t default_unit = -1;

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
inline constexpr int read_ok = 0;
inline constexpr int read_end_of_file = 2;

// Connects a unit to the named file; the name may carry blanks on either side.
void open_unit(int32_t unit, std::string_view name,
               std::optional<std::string_view> status = std::nullopt);

// Writes out and disconnects a unit ("KEEP" or "DELETE", or no status).
void close_unit(int32_t unit,
                std::optional<std::string_view> status = std::nullopt);

// One free-form output statement: exactly one record.
void write_free_form(int32_t unit, std::initializer_list<OutItem> items);

// One free-form input statement into 32-bit reals. Returns read_ok, or
// read_end_of_file at the end of the data when want_end_signal is set.
// A null item keeps what it held.
int read_free_form(int32_t unit, std::initializer_list<float*> items,
                   bool want_end_signal);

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

}  // namespace rio
