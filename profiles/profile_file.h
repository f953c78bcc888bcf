// Profile files read whole: rows of three numbers, checked as they are
// parsed, and the names of samples and files that go with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace profiles {

// One profile file: three columns, one row per grid point.
struct Profile {
  std::string name;  // as given on the command line; also the legend text
  std::vector<double> x;
  std::vector<double> density;
  std::vector<double> cumulative;
};

// Parses the rows of a profile file. Lines may end in LF, CR or CR LF, and
// the last line needs no line end. Each line must hold exactly three numbers
// separated by blanks or tabs; NaN and infinities are accepted as values.
// Throws profiles::Error naming `name` and the line number otherwise.
Profile parse_profile(std::string_view text, const std::string& name);

// The bytes of the file at `path`; throws profiles::Error when it cannot be
// read.
std::string read_file_text(const std::string& path);

// Reads and parses the file at `path`; throws profiles::Error when it cannot be
// read or is not a profile file.
Profile read_profile(const std::string& path);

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
