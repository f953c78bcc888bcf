#include "samples/sample_file.h"

#include <utility>

#include "profiles/input_limits.h"
#include "record_io.h"
#include "samples/sample_diagnosis.h"
#include "samples/sample_table.h"

namespace samples {

namespace {

std::string describe(const std::string& file, int64_t line,
                     const std::string& finding) {
  if (line == 0) return "cannot read " + file + ": " + finding;
  return file + ":" + std::to_string(line) + ": " + finding;
}

}  // namespace

SampleReadError::SampleReadError(std::string file, int64_t line,
                                 std::string finding, std::string diagnosis)
    : profiles::Error(describe(file, line, finding)),
      file_(std::move(file)),
      line_(line),
      finding_(std::move(finding)),
      diagnosis_(diagnosis.empty() ? finding_ : std::move(diagnosis)) {}

SamplePairs read_sample_file(std::string_view name, LineBound bound) {
  MadeFromSample made = profile_given_as_sample(std::string(name));
  if (!made.what.empty()) {
    throw profiles::Error(profile_as_sample_message(std::string(name), made));
  }
  // A bad sample is the caller's exception, not the run-time's report and
  // the end of the run; a line too long to be a sample's is one too.
  rio::set_failures_throw(true);
  bool bounded = bound == LineBound::Companions;
  rio::set_record_limit(bounded ? profiles::kLongestLine : 0);
  rio::set_nul_record_limit(bounded ? 0 : profiles::kLongestLine);
  SampleTable table;
  int32_t n = 0;
  std::vector<int64_t> lines;
  try {
    rio::open_unit(kSampleUnit, name, "OLD", rio::Action::Read);
    try {
      n = read_pairs(kSampleUnit, table, [&](float*, float*) {
        lines.push_back(rio::last_record_place(kSampleUnit).line);
      });
    } catch (const rio::ReadFailure&) {
      // The unit is free for the caller's next file.
      rio::close_unit(kSampleUnit);
      throw;
    }
  } catch (const rio::RecordTooLong& failure) {
    // The finding says all: the line's text was never read whole.
    throw SampleReadError(std::string(name), failure.line, failure.message);
  } catch (const rio::ReadFailure& failure) {
    // No pair before it: the failing record is the first that holds any.
    std::string diagnosis;
    if (failure.line > 0) {
      std::string layout = lines.empty() ? export_layout(failure.record) : "";
      diagnosis = layout.empty()
                      ? stop_diagnosis(failure, lines.empty())
                      : export_diagnosis(failure, layout, std::string(name));
    }
    throw SampleReadError(std::string(name), failure.line, failure.message,
                          std::move(diagnosis));
  }
  rio::close_unit(kSampleUnit);
  // Position 1 exists: the loop made it before its first statement.
  SamplePairs pairs;
  pairs.value.assign(table.value.begin() + 1, table.value.begin() + 1 + n);
  pairs.error.assign(table.error.begin() + 1, table.error.begin() + 1 + n);
  pairs.line = std::move(lines);
  return pairs;
}

}  // namespace samples
