// check: what pdprofile reads from each sample file and what in its text it
// does not read as its writer meant, as typed findings. A sample is its
// file's path, or the file's bytes in memory under a label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "statistics/input_text.h"
#include "statistics/sample_size.h"

namespace statistics {

// One sample to check: its file, or its bytes.
using CheckSource = InputText;

struct CheckRequest {
  std::vector<CheckSource> samples;
  // What each sample's size can miss, unless none is asked for.
  std::optional<SampleSizeOptions> sample_size = SampleSizeOptions{};
};

// What is found on one line (0: about the file as a whole), told once for
// all the lines of its kind: `more` further lines, the last at `last_line`.
struct CheckFinding {
  int64_t line = 0;
  std::string text;
  int more = 0;
  int64_t last_line = 0;
};

// Where a sample with findings is a table pdstats import reads: what
// import makes of it.
struct ImportHint {
  std::string layout;
  std::size_t samples = 0;
  std::size_t pairs = 0;
  bool halved = false;  // its errors are 2 sigma
};

// One sample checked.
struct SampleCheck {
  std::string label;
  // A profile or KDE given for its sample: what it is ("a profile of
  // pdprofile's") and the sample it was made from; nothing else is read.
  std::string made_as;
  std::string made_from;
  // Where the file cannot be opened: why (the report's message); only the
  // findings about its name then.
  std::optional<std::string> unreadable;
  // The pairs pdprofile reads (up to a stop), those with a grain's name
  // after them, and the ranges of their values and errors (where pairs > 0).
  int32_t pairs = 0;
  int32_t named = 0;
  bool stopped = false;  // reading stops at a finding
  float value_min = 0, value_max = 0, error_min = 0, error_max = 0;
  // In the order of their first lines.
  std::vector<CheckFinding> findings;
  std::optional<ImportHint> import;
  // What its pairs, as grains, can miss, where asked and pairs > 0; never a
  // finding.
  std::optional<SampleSize> sample_size;
  bool clean() const {
    return made_as.empty() && !unreadable && findings.empty();
  }
};

struct CheckResult {
  std::vector<SampleCheck> samples;  // in the request's order
  bool clean() const;
};

// A float as check shows it: its shortest text.
std::string float_shown(float v);

// Reads each sample as pdprofile reads it and tells what it finds; nothing
// throws for a sample, whatever its bytes. Throws suite::Error for sample
// size options out of their ranges, before any sample is read.
CheckResult check_samples(const CheckRequest& request);

}  // namespace statistics
