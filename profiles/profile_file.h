// Profile files read whole: rows of three numbers, checked as they are
// parsed, and the names of samples and files that go with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "suite/input_limits.h"

namespace profiles {

// One profile file: three columns, one row per grid point.
struct Profile {
  std::string name;  // as given on the command line; also the legend text
  std::vector<double> x;
  std::vector<double> density;
  std::vector<double> cumulative;
};

// The rows of a profile file taken in pieces as they are read, whatever the
// pieces' bounds. Lines may end in LF, CR or CR LF, and the last line needs
// no line end. Each line must hold exactly three numbers separated by
// blanks or tabs; NaN and infinities are accepted as values. Throws
// suite::Error naming the file and the line number otherwise, for a line
// longer than kLongestLine and for more than kMostRows rows.
class ProfileRows {
 public:
  // The x column as written goes to `x_column` too, when given: the first
  // field of each row, one a line (see profiles/x_column.h); and the rows
  // to `row_texts`, each line's own bytes and an LF.
  explicit ProfileRows(std::string name, std::string* x_column = nullptr,
                       std::string* row_texts = nullptr);
  // Room for the rows of a file of that many bytes, about 40 a row.
  void reserve_for(std::size_t bytes);
  void feed(std::string_view bytes);
  // The profile, once every byte is fed.
  Profile finish();

 private:
  // The row at `line`, up to the first CR or LF before `stop` or to
  // `stop`; returns where it ends.
  const char* take_row(const char* line, const char* stop);
  [[noreturn]] void refuse_line(const char* line, const char* stop) const;
  Profile profile_;
  std::string* x_column_;
  std::string* row_texts_;
  std::string partial_;  // a line begun in earlier pieces
  bool after_cr_ = false;
  std::size_t line_no_ = 0;
};

// Parses the rows of a profile file's text, as ProfileRows does.
Profile parse_profile(std::string_view text, const std::string& name);

// Reads the file at `path` and parses it as it is read; throws
// suite::Error when it cannot be read or is not a profile file. The x
// column as written goes to `x_column` and the rows' text to `row_texts`
// when given, as for ProfileRows.
Profile read_profile(const std::string& path, std::string* x_column = nullptr,
                     std::string* row_texts = nullptr);

// What a file is taken for by the ending of its name: a profile of
// pdprofile's (".prob"), a kernel density estimate of pdstats kde's (".kde",
// the same three columns), or neither. The ending alone counts only where
// the file name is longer than it.
enum class ProfileKind { Prob, Kde, Other };
ProfileKind profile_kind(const std::string& path);

// The path without a trailing ".prob" or ".kde" where its file name is
// longer than that ("data/run1.prob" gives "data/run1"); the path as it is
// otherwise.
std::string without_profile_ending(const std::string& path);

// The sample a profile file is named for: its file name without the folder
// and without a trailing ".prob" or ".kde" ("data/run1.prob" gives "run1").
std::string sample_name(const std::string& path);

// The names of profiles in tables and legends, in their order: each one's
// sample name, and where two share one, the shortest end of their paths
// (folders and name, without .prob) that tells them apart; a profile and a
// KDE of one sample by their file names ("s.prob", "s.kde"); the same path
// given twice is numbered, "s (2)".
std::vector<std::string> distinct_names(const std::vector<std::string>& paths);

// The record of how a KDE file was made, beside it: "a.kde" gives
// "a.kde.settings".
std::string kde_record_path(const std::string& kde_path);

// The sample file beside a profile: its path without ".prob" (or ".kde"),
// when the path ends so and that file exists; empty otherwise.
std::string sample_file_beside(const std::string& path);

}  // namespace profiles
