#include "sample_values.h"

#include "error.h"
#include "record_io.h"
#include "sample.h"

namespace plot {

Measurements read_measurements(const std::string& path) {
  // A bad sample is this tool's one-line message, not the run-time's report
  // and end of the run.
  rio::set_failures_throw(true);
  try {
    app::SamplePairs pairs = app::read_sample_file(path);
    return {{pairs.value.begin(), pairs.value.end()},
            {pairs.error.begin(), pairs.error.end()}};
  } catch (const rio::ReadFailure& failure) {
    if (failure.line == 0) {
      throw profiles::Error("cannot read " + path + ": " + failure.message);
    }
    throw profiles::Error(path + ":" + std::to_string(failure.line) + ": " +
                          failure.message);
  }
}

}  // namespace plot
