/*
 * Decides from the arguments what a run does, and holds the texts of the usage and version
 * requests. Choosing and acting are apart: requested_by only looks and returns, while the two show
 * functions print through the console and then stop the run.
 */
#include "pdprofile/usage.h"

#include <string_view>

#include "pdprofile/console.h"
#include "record_io.h"
#include "suite/version.h"

namespace pdprofile {

namespace {

// One console record a line; kept short of the console's usual width.
constexpr std::string_view kUsageLines[] = {
    "Usage: pdprofile [--help | --version]",
    "       pdprofile --range LOW:HIGH SAMPLE...",
    "Computes the probability density profile of a sample of measurements.",
    "Asks on the console for a sample file name, then for the lowest and",
    "the highest x (xmin, xmax), and writes the profile to NAME.prob: x, the",
    "density and the cumulative percent, one row a point. Asks again until",
    "a name beginning with stop is given.",
    "With --range, profiles each SAMPLE over LOW to HIGH without the",
    "dialogue: one line a sample, the profile written whole to SAMPLE.prob.",
    "A sample file holds one measurement a line: a value and its one-sigma",
    "error. Samples are read, and profiles written, in the current folder;",
    "a sample name has at most 30 characters.",
    "Environment: KORVEN_RT_FLAGS (options such as -printstop, -maceol,",
    "-noleadzero), UMASK, TABSIZE, TMPDIR.",
    // Where the documents are wherever the tool runs: no folder of the
    // machine it was built on.
    "More in man pdprofile, and in README.md at the top of the sources,",
};
constexpr std::string_view kDocumentsLine =
    "installed in " PDPROFILE_DOC_DIR "/ under the install prefix.";

}  // namespace

Request requested_by(int argc, const char* const* argv) {
  // Tested before the loop, so a --help or --version after a leading --range does not take the run
  // from the batch. A word shorter than eight characters is compared whole, and --ranges matches
  // neither form.
  if (argc > 1) {
    std::string_view first = argv[1];
    if (first == "--range" || first.substr(0, 8) == "--range=") {
      return Request::Batch;
    }
  }
  // Words that are neither are passed over: "x --version --help" gives the version, the first of
  // the two found.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return Request::Usage;
    if (arg == "--version") return Request::Version;
  }
  return Request::Dialogue;
}

void show_usage() {
  for (std::string_view line : kUsageLines) say(line);
  say(kDocumentsLine);
  rio::stop_run(" ");
}

void show_version() {
  say("pdprofile " PDPROFILE_VERSION);
  rio::stop_run(" ");
}

}  // namespace pdprofile
