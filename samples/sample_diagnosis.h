// What stops pdprofile reading a sample, in a user's words: the one
// diagnosis that pdstats check, pdprofile's batch mode and every other
// reader of a sample give.
#pragma once

#include <string>
#include <string_view>

#include "record_io.h"

namespace samples {

// The first line of a values-only sample: one value a line follows, with
// no errors.
inline constexpr std::string_view kValuesOnlyMark = "values-only";

// Whether a record is that first line (blanks about it allowed).
bool is_values_only_mark(std::string_view record);

// What a values-only sample is and who reads it, for a message that meets
// one where pairs are needed.
std::string values_only_why();

// A record's text for a one-line message, in quotes: a byte-order mark
// named, other control bytes as '?'.
std::string quoted_record(std::string_view text);

// What the text that stopped the reading is: a header row, a comment, a
// byte-order mark, a ± sign, a grain label, ... with what to do about it.
// `first_record` tells whether no record before it held anything.
std::string what_stops(const rio::ReadFailure& failure, bool first_record);

// The report and where it points, then what it is:
// "Illegal character in numeric input" at column 1 ("Age"): a header row:
// remove it
std::string stop_diagnosis(const rio::ReadFailure& failure, bool first_record);

// The layout of the spreadsheet export whose header row the record is, as
// pdstats import tells layouts: "long, a sample column \"Sample_ID\"", "one
// sample, a value column \"Age\" and an error column \"Err\"", "wide pairs,
// a sample's name over each pair of columns" or "values alone, one column
// a sample"; empty where the record is no such header (its cells not parted
// by commas or semicolons, or no column named as import names them).
std::string export_layout(std::string_view record);

// The report and where it points for the header row of an export, and the
// command that reads the export `file`:
// "Illegal character in numeric input" at column 1 ("Sample_ID"): the header
// row of a spreadsheet export (long, ...): run pdstats import FILE
std::string export_diagnosis(const rio::ReadFailure& failure,
                             const std::string& layout,
                             const std::string& file);

// A profile or a KDE given where a sample is wanted: what it is
// ("a profile of pdprofile's", "a KDE of pdstats kde's") and the sample it
// was made from, by its name or, for a KDE, its record. Only a regular file
// whose name ends in .prob or .kde and that reads as a profile is one (a
// pipe is read once, as the sample it is given for).
struct MadeFromSample {
  std::string what;    // empty: not a profile
  std::string sample;  // the sample it was made from
};
MadeFromSample profile_given_as_sample(const std::string& path);

// "POR-1.prob is a profile of pdprofile's, made from the sample POR-1, not
// a sample: give the sample POR-1"
std::string profile_as_sample_message(const std::string& path,
                                      const MadeFromSample& made);

}  // namespace samples
