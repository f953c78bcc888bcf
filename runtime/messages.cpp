/*
 * Turns a failure number into message text by a range check and a table lookup, and by the same
 * answer tells run-time codes from system error numbers. In error_report.cpp, is_run_time_code
 * looks whether the returned view has a data pointer, which picks the report's heading, and
 * failure_message then takes either this text or strerror's. The table is constexpr and nothing
 * here changes while the program runs, so a lookup needs no lock and no set-up call first. Entries
 * are found by position alone, so their order must stay in step with the RtCode values.
 */
#include <array>
#include <string_view>

#include "error_report.h"

namespace runtime {

namespace {

// Indexed by code - 10000. Entries of features the tool never uses keep
// short texts of their own.
constexpr std::array<std::string_view, kRtCodeCount> io_messages = {
    "File not open for read",                                           // 0
    "File not open for write",                                          // 1
    "File not found",                                                   // 2
    "Record length exceeds buffer size",                                // 3
    "Buffer allocation failed",                                         // 4
    "Bad iolist specifier",                                             // 5
    "Error in format string",                                           // 6
    "Illegal repeat count",                                             // 7
    "Hollerith count exceeds remaining format string",                  // 8
    "Format string missing opening parenthesis",                        // 9
    "Format string has unmatched parenthesis",                          // 10
    "Format string has unmatched quotes",                               // 11
    "Non-repeatable format descriptor",                                 // 12
    "Attempt to read past end of file",                                 // 13
    "Bad file specification",                                           // 14
    "Format group table overflow",                                      // 15
    "Illegal character in numeric input",                               // 16
    "No record specified for direct access",                            // 17
    "Maximum record number exceeded",                                   // 18
    "Illegal file type for namelist directed I/O",                      // 19
    "Illegal input for namelist directed I/O",                          // 20
    "Variable not present in current namelist",                         // 21
    "Variable type or size does not match edit descriptor",             // 22
    "Illegal direct access record number",                              // 23
    "Illegal use of internal I/O",                                      // 24
    "RECL only valid for direct access files",                          // 25
    "BLOCK only valid for unformatted sequential files",                // 26
    "Unable to truncate file after rewind, backspace, or endfile",      // 27
    "Can't do formatted I/O on an unformatted file",                    // 28
    "Unconnected or illegal unit specified",                            // 29
    "Specifications in OPEN statement must match currently open file",  // 30
    "Illegal STATUS specifier",                                         // 31
    "Status 'NEW' specified for an existing file",                      // 32
    "Status 'OLD' specified for a nonexistent file",                    // 33
    "Error in creating temporary file",                                 // 34
    "Can't do unformatted I/O on a formatted file",                     // 35
    "Illegal ACCESS specifier",                                         // 36
    "Illegal FORM specifier",                                           // 37
    "Attempt to read past end of record",                               // 38
    "Illegal BLANK specifier",                                          // 39
    "Illegal POSITION specifier",                                       // 40
    "Illegal ACTION specifier",                                         // 41
    "Illegal DELIM specifier",                                          // 42
    "Illegal PAD specifier",                                            // 43
    "Illegal RECL specifier",                                           // 44
    "Illegal CARRIAGECONTROL specifier",                                // 45
    "Illegal RECORDTYPE specifier",                                     // 46
    "Illegal CONVERT specifier",                                        // 47
    "Illegal SHARE specifier",                                          // 48
    "Illegal ORGANIZATION specifier",                                   // 49
    "File is not connected for direct access",                          // 50
    "File is not connected for sequential access",                      // 51
    "Rewind not allowed on this file",                                  // 52
    "Backspace not allowed on this file",                               // 53
    "Endfile not allowed on this file",                                 // 54
    "Illegal logical input value",                                      // 55
    "Illegal complex input value",                                      // 56
    "Illegal character string input value",                             // 57
    "Integer overflow on input",                                        // 58
    "Illegal hexadecimal input value",                                  // 59
    "Attempt to write a record longer than specified record length",    // 60
    "Illegal octal input value",                                        // 61
    "Illegal binary input value",                                       // 62
    "Unit already connected to another file",                           // 63
    "File already connected to another unit",                           // 64
    "Illegal NAME specifier",                                           // 65
    "Illegal record length in variable length record",                  // 66
    "Too many files open",                                              // 67
    "Illegal unit number in INQUIRE",                                   // 68
    "Illegal namelist group name",                                      // 69
    "Runtime memory allocation fails",                                  // 70
    "Illegal ASSOCIATEVARIABLE specifier",                              // 71
    "Illegal MAXREC specifier",                                         // 72
    "Illegal ADVANCE specifier",                                        // 73
    "Illegal SIZE specifier",                                           // 74
    "Illegal EOR specifier",                                            // 75
};

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and the caller frees
// nothing. A miss is told by a null data pointer, not by length: a zero-length literal in the
// table would still count as a run-time code, with a blank message. An entry left out at the
// table's end would be a null view instead, and its code would go to strerror as if the system had
// set it. A new last message therefore needs kRtCodeCount raised with it; more texts than the
// count do not compile.
std::string_view io_message(int code) {
  // With a first code of 10000 and a count of 76, codes 10000 to 10075 pass and 10076 is the first
  // one refused above. System error numbers are small, so ENOENT or EINTR falls below the range
  // and gets the null view, as do 0 and negative numbers. The test must come before the lookup,
  // since operator[] of std::array promises no bounds check.
  if (code < kRtCodeFirst || code >= kRtCodeFirst + kRtCodeCount) return {};
  // For example 10013, RtCode::ReadPastEndOfFile, gives index 13 and "Attempt to read past end of
  // file", the text _ioend reports. The difference lies between 0 and 75 here, so the cast to
  // size_t cannot wrap; a negative one would become a huge index. A text inserted in the middle of
  // the table would shift the later ones by one, and their codes would then report a neighbour's
  // words.
  return io_messages[static_cast<size_t>(code - kRtCodeFirst)];
}

}  // namespace runtime
