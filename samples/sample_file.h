// One sample file read whole, as pdprofile reads a sample first in a run
// (the table starting empty) but without the echo: the companions' and any
// later caller's way to the very floats a profile is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/error.h"

namespace samples {

// The pairs of one sample, in file order, with the line of the file each
// pair's error stands on (its value may stand on an earlier line).
struct SamplePairs {
  std::vector<float> value;
  std::vector<float> error;
  std::vector<int64_t> line;
};

// Where and why reading a sample stops: the finding is the report's
// message, the line 0 when the file could not be opened at all. what() is
// "FILE:LINE: finding", or "cannot read FILE: finding".
class SampleReadError : public profiles::Error {
 public:
  SampleReadError(std::string file, int64_t line, std::string finding,
                  std::string diagnosis = {});
  const std::string& file() const { return file_; }
  int64_t line() const { return line_; }
  const std::string& finding() const { return finding_; }
  // The finding with where it points and what the text is, in the words of
  // pdstats check (samples/sample_diagnosis.h); the finding alone for a
  // file that could not be opened.
  const std::string& diagnosis() const { return diagnosis_; }

 private:
  std::string file_;
  int64_t line_;
  std::string finding_;
  std::string diagnosis_;
};

// How long a line the reader takes: the companions' bound (1 MB,
// profiles::kLongestLine, tabs expanded), or any length, as pdprofile reads
// it, but for a line that runs on past that bound with NUL bytes
// (/dev/zero, a file that is no text).
enum class LineBound { Companions, Pdprofile };

// The pairs of a sample file. Throws SampleReadError where pdprofile would
// end its run with a report, and for a line beyond the bound; the reader is
// then ready for the next file.
SamplePairs read_sample_file(std::string_view name,
                             LineBound bound = LineBound::Companions);

}  // namespace samples
