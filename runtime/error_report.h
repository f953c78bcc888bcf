// The one way a run fails: every file written out and closed, three lines on
// standard error, exit status 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime {

struct io_comm;
struct FailureRules;

// Run-time codes: 10000 plus the index of the message.
enum class RtCode : int {
  NotOpenForRead = 10000,
  NotOpenForWrite = 10001,
  BufferAllocation = 10004,
  BadIolistSpecifier = 10005,
  ReadPastEndOfFile = 10013,
  BadFileSpecification = 10014,
  IllegalNumericCharacter = 10016,
  UnableToTruncate = 10027,
  IllegalUnit = 10029,
  OpenSpecsMismatch = 10030,
  NewForExistingFile = 10032,
  RuntimeAllocation = 10070,
};

inline constexpr int kRtCodeFirst = 10000;
inline constexpr int kRtCodeCount = 76;

// The message of a run-time code, or an empty view for any other number.
std::string_view io_message(int code);

// While on, the three functions below throw rio::ReadFailure instead of
// reporting; the caller's frame finishes the statement or gives the lock back.
void set_failures_throw(bool on);

// The checker's bound on records read; 0 reads any length.
void set_record_limit(size_t bytes);
// The bound past which a record may hold no NUL byte; 0 for none.
void set_nul_record_limit(size_t bytes);

// The three settings above as they stand, for a statement of the table to
// begin with (the statement lock held).
FailureRules run_failure_rules();

// A record of `length` bytes so far on the statement's connection: past
// the bound, and while failures are thrown, throws rio::RecordTooLong
// (defined in statement.h).
inline void check_record_length(const io_comm& stmt, size_t length);

// Reports a failure of the running statement (code: a run-time code or a
// system error number) and ends the run; throws where the statement's rules
// say so.
[[noreturn]] void _ioerr(int code, const io_comm& stmt);
[[noreturn]] inline void _ioerr(RtCode code, const io_comm& stmt) {
  _ioerr(static_cast<int>(code), stmt);
}

// End of file on a read that did not ask for the signal.
[[noreturn]] void _ioend(const io_comm& stmt);

// A failure outside any input/output statement: no unit line.
[[noreturn]] void _lerror(int code);
[[noreturn]] inline void _lerror(RtCode code) {
  _lerror(static_cast<int>(code));
}

[[noreturn]] void throw_record_too_long(const io_comm& stmt);
[[noreturn]] void throw_nul_record(const io_comm& stmt);

// `part` has just made a record of `length` bytes: a NUL byte in it past the
// bound throws rio::RecordTooLong (defined in statement.h, beside the rules).
inline void check_record_bytes(const io_comm& stmt, size_t length,
                               std::string_view part);

}  // namespace runtime
