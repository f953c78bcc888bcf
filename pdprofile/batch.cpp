#include "pdprofile/batch.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

// One line of the batch's own on the console; a write that fails (a full
// disk, /dev/full) ends the run saying where.
void tell(const std::string& line) {
  try {
    say(line);
  } catch (const rio::ReadFailure& failure) {
    throw Error("cannot write to standard output: " + failure.message);
  }
}

// One sample of the run: read, then profiled, then written.
struct Sample {
  const std::string* name = nullptr;
  size_t pairs = 0;
  samples::SamplePairs read;
  std::string text;  // the profile file's text
  std::exception_ptr failure;
};

// Samples are profiled a group at a time, side by side on every processor.
// A group holds at most kGroupTextBytes of profile text, and a sample that
// would take its pairs past kGroupPairs opens the next one: a large sample
// is profiled alone, on every processor (the engine's sums take the pool's
// free workers).
constexpr size_t kGroupTextBytes = size_t{64} << 20;
constexpr size_t kGroupSamplesMost = 256;
constexpr size_t kGroupPairs = size_t{1} << 16;

struct Group {
  std::vector<Sample> samples;
  // The reading failure that ends the run once every sample before it is
  // written; the group's samples are those before it.
  std::exception_ptr read_failure;
  bool empty() const { return samples.empty() && !read_failure; }
};

// The run's samples read in order, a group at a time, on the run's own
// thread (reading goes through the tool's one sample unit).
class SampleReader {
 public:
  SampleReader(const std::vector<std::string>& names, size_t rows)
      : names_(names),
        group_samples_(std::clamp<size_t>(kGroupTextBytes / (rows * 44 + 1), 1,
                                          kGroupSamplesMost)) {}

  Group next_group() {
    Group group;
    size_t pairs = 0;
    if (carried_) {
      pairs = carried_->pairs;
      group.samples.push_back(std::move(*carried_));
      carried_.reset();
    }
    while (next_ < names_.size() && group.samples.size() < group_samples_ &&
           pairs < kGroupPairs) {
      Sample sample;
      try {
        sample = read(names_[next_]);
      } catch (...) {
        group.read_failure = std::current_exception();
        next_ = names_.size();
        break;
      }
      ++next_;
      if (!group.samples.empty() && pairs + sample.pairs > kGroupPairs) {
        carried_ = std::move(sample);
        break;
      }
      pairs += sample.pairs;
      group.samples.push_back(std::move(sample));
    }
    return group;
  }

 private:
  static Sample read(const std::string& name) {
    Sample sample;
    sample.name = &name;
    try {
      sample.read = samples::read_sample_file(name, samples::SampleKinds::Pairs,
                                              samples::GrainNames::Skipped,
                                              samples::LineBound::Pdprofile);
    } catch (const samples::SampleReadError& e) {
      if (e.line() == 0) throw;
      throw Error(e.file() + ":" + std::to_string(e.line()) + ": " +
                  e.diagnosis());
    }
    sample.pairs = sample.read.value.size();
    return sample;
  }

  const std::vector<std::string>& names_;
  size_t group_samples_;
  size_t next_ = 0;
  std::optional<Sample> carried_;
};

// Every sample's profile text, side by side on the pool; each sample's
// failure is kept with it, to be raised when its turn to be written comes.
void profile_group(Group& group, const engine::Grid& grid,
                   const samples::GridText& x_text, char record_end) {
  engine::parallel_for(group.samples.size(), [&](size_t k) {
    Sample& sample = group.samples[k];
    try {
      samples::SamplePairs pairs = std::move(sample.read);
      sample.text = samples::profile_text(
          engine::compute_profile(grid, pairs.value.data(), pairs.error.data(),
                                  pairs.value.size()),
          record_end, &x_text);
    } catch (...) {
      sample.failure = std::current_exception();
    }
  });
}

// The group being profiled while the run reads the next one and writes the
// one before. Its thread takes none of the stop signals, which stay with
// the thread that writes the files (the pool's workers, made from it,
// take none either).
class Profiling {
 public:
  Profiling(Group& group, const engine::Grid& grid,
            const samples::GridText& x_text, char record_end) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
      sigaddset(&stops, sig);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    try {
      thread_ = std::thread([&group, &grid, &x_text, record_end] {
        profile_group(group, grid, x_text, record_end);
      });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
      // No thread to spare: the group is profiled here and now.
      profile_group(group, grid, x_text, record_end);
      return;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~Profiling() { wait(); }
  Profiling(const Profiling&) = delete;
  Profiling& operator=(const Profiling&) = delete;

  void wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// The profiles of a group in order, each whole, with the batch's line for
// each; the first failure ends the run there. Step 1: the profiles before
// the group's first failure, as one set of files, for a write looks over
// each folder it writes into, and a folder of thousands of samples is
// looked over once a group rather than once a profile. A set that fails
// changes nothing; its profiles are then written one by one, as a set of
// one fails where and as the dialogue's profile would.
void write_group(Group& group, const engine::Grid& grid,
                 unsigned new_file_mode) {
  size_t ready = 0;
  while (ready < group.samples.size() && !group.samples[ready].failure) {
    ++ready;
  }
  std::vector<writing::OutputFile> files;
  files.reserve(ready);
  for (size_t k = 0; k < ready; ++k) {
    Sample& sample = group.samples[k];
    files.push_back(
        {*sample.name + ".prob", std::move(sample.text), new_file_mode});
    sample.text = std::string();
  }
  bool written = false;
  if (files.size() > 1) {
    std::vector<std::string> notes;
    writing::WriteOptions set;
    set.flush_to_disk = false;
    set.note = [&notes](const std::string& note) { notes.push_back(note); };
    try {
      writing::write_tool_files(files, set);
      written = true;
    } catch (const suite::Error&) {
      // Said again, for its own profile, below.
    }
    if (written) {
      for (const std::string& note : notes) {
        std::fprintf(stderr, "pdprofile: %s\n",
                     writing::one_line(note).c_str());
      }
    }
  }
  // Step 2: each profile's line, after its profile is written.
  for (size_t k = 0; k < ready; ++k) {
    const Sample& sample = group.samples[k];
    if (!written) {
      writing::WriteOptions unflushed;
      unflushed.flush_to_disk = false;
      writing::write_tool_files({std::move(files[k])}, unflushed);
    }
    if (grid.step_lost) {
      rio::write_warning(
          "grid step too small for single precision; profile ends at x =",
          grid.x.back());
    }
    std::string line = *sample.name + ": " + std::to_string(sample.pairs);
    line += sample.pairs == 1 ? " pair, " : " pairs, ";
    line += *sample.name + ".prob written";
    tell(line);
  }
  if (ready < group.samples.size()) {
    std::rethrow_exception(group.samples[ready].failure);
  }
  if (group.read_failure) std::rethrow_exception(group.read_failure);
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

  // Step 2: the samples in groups, as the dialogue would take them one
  // after another: while one group is profiled, the next is read and the
  // one before written, each profile whole and in order, so that a
  // failure leaves every earlier profile written and every later sample's
  // profile as it was.
  rio::FileForm form = rio::file_form();
  engine::Grid grid = engine::walk_grid(range.low, range.high);
  samples::GridText x_text = samples::grid_text(grid.x);
  SampleReader reader(names, grid.x.size());
  Group current = reader.next_group();
  Group done;  // profiled, to be written
  for (;;) {
    Group upcoming;
    {
      Profiling profiling(current, grid, x_text, form.record_end);
      write_group(done, grid, form.new_file_mode);
      if (!current.read_failure) upcoming = reader.next_group();
      profiling.wait();
    }
    done = std::move(current);
    if (upcoming.empty()) break;
    current = std::move(upcoming);
  }
  write_group(done, grid, form.new_file_mode);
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
