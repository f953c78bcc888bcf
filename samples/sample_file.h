// One sample file read whole, as pdprofile reads a sample first in a run
// (the table starting empty) but without the echo: the companions' and any
// later caller's way to the very floats a profile is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "suite/error.h"

namespace samples {

// The pairs of one sample, in file order, with the line of the file each
// pair's error stands on (its value may stand on an earlier line) and the
// grain's name, the rest of that line after the error where the pair stood
// plainly on it (samples/record_fields.h: grain_name), else empty; `label`
// is empty where no grain has a name (or names were not asked for), else
// one a pair. A values-only sample has no errors: `error` is empty, each
// grain's line and name are its value's.
struct SamplePairs {
  std::vector<float> value;
  std::vector<float> error;
  std::vector<int64_t> line;
  std::vector<std::string> label{};
  bool values_only = false;
  bool labelled() const { return !label.empty(); }
  // The grain's name, empty where it has none.
  std::string_view label_of(std::size_t grain) const;
};

// What a reader takes: pairs only, as pdprofile does, or also a
// values-only sample (a first line "values-only", then one value a line).
enum class SampleKinds { Pairs, PairsOrValues };

// Whether a reader keeps the grains' names, which cost a string a grain.
enum class GrainNames { Skipped, Kept };

// Where and why reading a sample stops: the finding is the report's
// message, the line 0 when the file could not be opened at all. what() is
// "FILE:LINE: finding", or "cannot read FILE: finding"; for a values-only
// sample met by a reader of pairs, the finding then what such a sample is.
class SampleReadError : public suite::Error {
 public:
  SampleReadError(std::string file, int64_t line, std::string finding,
                  std::string diagnosis = {}, bool values_only = false);
  const std::string& file() const { return file_; }
  int64_t line() const { return line_; }
  const std::string& finding() const { return finding_; }
  // The finding with where it points and what the text is, in the words of
  // pdstats check (samples/sample_diagnosis.h); the finding alone for a
  // file that could not be opened.
  const std::string& diagnosis() const { return diagnosis_; }
  // A values-only sample met by a reader of pairs; what() then names it.
  bool values_only() const { return values_only_; }

 private:
  std::string file_;
  int64_t line_;
  std::string finding_;
  std::string diagnosis_;
  bool values_only_;
};

// How long a line the reader takes: the companions' bound (1 MB,
// suite::kLongestLine, tabs expanded), or any length, as pdprofile reads
// it, but for a line that runs on past that bound with NUL bytes
// (/dev/zero, a file that is no text).
enum class LineBound { Companions, Pdprofile };

// The pairs of a sample file, with the grains' names where asked. Throws
// SampleReadError where pdprofile would end its run with a report (a
// values-only sample too, unless `kinds` takes it), and for a line beyond
// the bound; the reader is then ready for the next file.
SamplePairs read_sample_file(std::string_view name,
                             SampleKinds kinds = SampleKinds::Pairs,
                             GrainNames names = GrainNames::Skipped,
                             LineBound bound = LineBound::Companions);

}  // namespace samples
