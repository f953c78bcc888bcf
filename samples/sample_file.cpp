#include "samples/sample_file.h"

#include <utility>

#include "record_io.h"
#include "samples/record_fields.h"
#include "samples/sample_diagnosis.h"
#include "samples/sample_table.h"
#include "suite/input_limits.h"

namespace samples {

namespace {

std::string describe(const std::string& file, int64_t line,
                     const std::string& finding, bool values_only) {
  if (line == 0) return "cannot read " + file + ": " + finding;
  std::string out = file + ":" + std::to_string(line) + ": " + finding;
  if (values_only) out += ": " + values_only_why();
  return out;
}

// Adds the name of the grain whose last number ends `record`, when it
// stood there plainly: the names are kept only from the first on, so that
// a sample without any costs no more than its numbers.
void add_label(SamplePairs& pairs, std::string_view record, int numbers) {
  std::string_view name = grain_name(record, numbers);
  if (name.empty() && pairs.label.empty()) return;
  pairs.label.resize(pairs.line.size() - 1);
  pairs.label.emplace_back(name);
}

// The values after the mark, one free-form statement a value, as the pairs
// are read.
void read_values(std::string_view name, GrainNames names,
                 rio::RecordBounds bounds, SamplePairs& pairs) {
  rio::ReaderUnit unit(kSampleUnit, name, bounds, rio::Action::ReadWrite);
  char first;
  unit.read_character_field(&first, 1);
  float value = 0;
  while (unit.read_free_form({&value}, true) == rio::kReadOk) {
    rio::RecordPlace place = unit.last_record_place();
    pairs.value.push_back(value);
    pairs.line.push_back(place.line);
    if (names == GrainNames::Kept) add_label(pairs, place.text, 1);
  }
  unit.close();
  pairs.values_only = true;
}

}  // namespace

std::string_view SamplePairs::label_of(std::size_t grain) const {
  return grain < label.size() ? std::string_view(label[grain]) : "";
}

SampleReadError::SampleReadError(std::string file, int64_t line,
                                 std::string finding, std::string diagnosis,
                                 bool values_only)
    : suite::Error(describe(file, line, finding, values_only)),
      file_(std::move(file)),
      line_(line),
      finding_(std::move(finding)),
      diagnosis_(diagnosis.empty() ? finding_ : std::move(diagnosis)),
      values_only_(values_only) {}

SamplePairs read_sample_file(std::string_view name, SampleKinds kinds,
                             GrainNames names, LineBound bound) {
  MadeFromSample made = profile_given_as_sample(std::string(name));
  if (!made.what.empty()) {
    throw suite::Error(profile_as_sample_message(std::string(name), made));
  }
  // A bad sample is the caller's exception, not the run-time's report and
  // the end of the run (as it is for the units of the table from now on);
  // a line too long to be a sample's is one too. The file is read through
  // a unit of the reader's own, so that threads read different files at
  // once.
  rio::set_failures_throw(true);
  bool bounded = bound == LineBound::Companions;
  rio::RecordBounds bounds{bounded ? suite::kLongestLine : 0,
                           bounded ? 0 : suite::kLongestLine};
  SampleTable table;
  int32_t n = 0;
  SamplePairs pairs;
  try {
    rio::ReaderUnit unit(kSampleUnit, name, bounds);
    n = read_pairs(unit, table, [&](float*, float*) {
      rio::RecordPlace place = unit.last_record_place();
      pairs.line.push_back(place.line);
      if (names == GrainNames::Kept) add_label(pairs, place.text, 2);
    });
    unit.close();
  } catch (const rio::RecordTooLong& failure) {
    // The finding says all: the line's text was never read whole.
    throw SampleReadError(std::string(name), failure.line, failure.message);
  } catch (const rio::ReadFailure& failure) {
    bool marked = failure.line == 1 && is_values_only_mark(failure.record);
    try {
      if (marked && kinds == SampleKinds::PairsOrValues) {
        pairs = {};
        read_values(name, names, bounds, pairs);
        return pairs;
      }
      // No pair before it: the failing record is the first that holds any;
      // a spreadsheet's header there is told as the export it is.
      std::string diagnosis;
      if (failure.line > 0) {
        bool first = pairs.line.empty();
        std::string layout =
            first && !marked ? export_layout(failure.record) : "";
        diagnosis = layout.empty()
                        ? stop_diagnosis(failure, first)
                        : export_diagnosis(failure, layout, std::string(name));
      }
      throw SampleReadError(std::string(name), failure.line, failure.message,
                            std::move(diagnosis), marked);
    } catch (const rio::ReadFailure& values_failure) {
      throw SampleReadError(
          std::string(name), values_failure.line, values_failure.message,
          values_failure.line > 0 ? stop_diagnosis(values_failure, false) : "");
    }
  }
  // Position 1 exists: the loop made it before its first statement.
  pairs.value.assign(table.value.begin() + 1, table.value.begin() + 1 + n);
  pairs.error.assign(table.error.begin() + 1, table.error.begin() + 1 + n);
  return pairs;
}

}  // namespace samples
