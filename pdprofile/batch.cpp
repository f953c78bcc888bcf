#include "pdprofile/batch.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/profile_engine.h"
#include "pdprofile/console.h"
#include "record_io.h"
#include "samples/profile_text.h"
#include "samples/sample_file.h"
#include "suite/error.h"
#include "suite/options.h"
#include "writing/output_guard.h"
#include "writing/tool_run.h"

namespace pdprofile {

namespace {

using suite::Error;

struct Range {
  float low, high;
};

// A number of the range as the dialogue reads its answer for xmin or xmax:
// the tool's own reading of a real, every form it takes; none where it is
// not finite.
std::optional<double> answer_number(std::string_view text) {
  std::optional<float> value = rio::real_value(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return *value;
}

// LOW:HIGH as the dialogue reads its answers, LOW below HIGH.
Range range_of(const std::string& text) {
  suite::RangeValue range = suite::range_value("--range", text, answer_number);
  // Exact: each number is a float.
  return {static_cast<float>(range.low), static_cast<float>(range.high)};
}

// The profile's text exactly as the dialogue's unit would receive it.
std::string profile_text(const engine::Grid& grid,
                         const samples::SamplePairs& pairs, char record_end) {
  return samples::profile_text(
      engine::compute_profile(grid, pairs.value.data(), pairs.error.data(),
                              pairs.value.size()),
      record_end);
}

// One line of the batch's own on the console; a write that fails (a full
// disk, /dev/full) ends the run saying where.
void tell(const std::string& line) {
  try {
    say(line);
  } catch (const rio::ReadFailure& failure) {
    throw Error("cannot write to standard output: " + failure.message);
  }
}

int profile_all(const std::vector<std::string>& args) {
  // Every failure of a statement comes back here, to be said in one line.
  rio::set_failures_throw(true);
  // Step 1: the range and the names, before any file is read.
  std::string_view first = args[0];
  std::string range_text;
  std::size_t next = 1;
  if (first.size() > 8 && first[7] == '=') {
    range_text = first.substr(8);
  } else if (args.size() > 1) {
    range_text = args[1];
    next = 2;
  }
  Range range = range_of(range_text);
  std::vector<std::string> names(args.begin() + static_cast<long>(next),
                                 args.end());
  if (names.empty()) {
    throw Error("no sample file given (see pdprofile --help)");
  }
  // No profile may replace a sample of the run, nor another profile of it.
  writing::OutputGuard guard;
  for (const std::string& name : names) guard.add_input(name);
  for (const std::string& name : names) {
    guard.check_output(name + ".prob", "profile of " + name, "sample name",
                       writing::OutputKind::Profile);
  }

  // Step 2: one sample after another, each profile written whole.
  rio::FileForm form = rio::file_form();
  engine::Grid grid = engine::walk_grid(range.low, range.high);
  for (const std::string& name : names) {
    samples::SamplePairs pairs;
    try {
      pairs = samples::read_sample_file(name, samples::SampleKinds::Pairs,
                                        samples::GrainNames::Skipped,
                                        samples::LineBound::Pdprofile);
    } catch (const samples::SampleReadError& e) {
      if (e.line() == 0) throw;
      throw Error(e.file() + ":" + std::to_string(e.line()) + ": " +
                  e.diagnosis());
    }
    std::string profile = name + ".prob";
    writing::OutputFile file{profile,
                             profile_text(grid, pairs, form.record_end),
                             form.new_file_mode};
    writing::WriteOptions unflushed;
    unflushed.flush_to_disk = false;
    writing::write_tool_files({std::move(file)}, unflushed);
    if (grid.step_lost) {
      rio::write_warning(
          "grid step too small for single precision; profile ends at x =",
          grid.x.back());
    }
    std::string line = name + ": " + std::to_string(pairs.value.size());
    line += pairs.value.size() == 1 ? " pair, " : " pairs, ";
    line += profile + " written";
    tell(line);
  }
  return 0;
}

}  // namespace

void run_batch(int argc, const char* const* argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status =
      writing::run_tool("pdprofile", [&] { return profile_all(args); });
  rio::end_run(status);
}

}  // namespace pdprofile
