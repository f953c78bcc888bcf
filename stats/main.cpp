#include <string>
#include <vector>

#include "profiles/atomic_file.h"
#include "profiles/error.h"
#include "profiles/tool_run.h"
#include "stats/command_line.h"
#include "stats/verbs.h"

namespace {

// A table to standard output, or whole to a file.
void emit(const std::string& path, const std::string& text) {
  if (path.empty()) {
    profiles::write_standard_output(text);
    return;
  }
  profiles::write_file_atomically(path, text);
}

int run(const std::vector<std::string>& args) {
  stats::CommandLine cl = stats::parse_command_line(args);
  if (cl.help) {
    profiles::write_standard_output(stats::kUsage);
    return 0;
  }
  switch (cl.verb) {
    case stats::Verb::Check: {
      stats::CheckReport report = stats::run_check(cl);
      emit(cl.output, report.text);
      return report.clean ? 0 : 1;
    }
    case stats::Verb::Compare:
      emit(cl.output, stats::run_compare(cl));
      return 0;
    case stats::Verb::Peaks:
      emit(cl.output, stats::run_peaks(cl));
      return 0;
    case stats::Verb::Map: {
      // Both are made before either is written.
      stats::MapOutput map = stats::run_map(cl);
      profiles::write_file_atomically(cl.output, map.svg);
      emit(cl.csv_output, map.csv);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return profiles::run_tool("pdstats", [&] { return run(args); });
}
