// The record interface: the only way the tool's own logic reaches free-form
// text input/output and the unit table. Every call is one input/output
// statement; failures never come back here, they end the run with a report.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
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

// Ends the run when the tool's own storage cannot grow: every file written
// out, the report without a unit line, exit status 255.
[[noreturn]] void fail_out_of_memory();

// Ends the run normally: every file written out and closed, exit status 0.
[[noreturn]] void stop_run(std::string_view code);

}  // namespace rio
