#include "pdprofile/dialogue.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "pdprofile/console.h"
#include "pdprofile/profile.h"
#include "pdprofile/sample_reading.h"
#include "record_io.h"
#include "samples/sample_table.h"

namespace pdprofile {

using samples::kNameLength;
using samples::kSampleUnit;

void run_dialogue() {
  char sample_name[kNameLength];
  // The bounds keep their last answer when an answer is left empty.
  float xmin = 0.0f;
  float xmax = 0.0f;
  samples::SampleTable table;

  say(" ");
  say("CALCULATES PROBABILITY DENSITY PROFILE FOR");
  say("INPUT DATA AND ERROR IN DATA");
  say(" ");
  for (;;) {
    say("Enter sample file name (stop to end read)");
    rio::read_character_field(kConsole, sample_name, kNameLength);
    if (std::memcmp(sample_name, "stop", 4) == 0) break;

    std::string_view name(sample_name, kNameLength);
    rio::open_unit(kSampleUnit, name, "OLD", rio::Action::Read);
    // The profile is named after the sample without its trailing blanks
    // (blanks alone: leading blanks and tabs stay).
    size_t kept = name.find_last_not_of(' ') + 1;  // 0 for an all-blank name
    std::string profile_name(name.substr(0, kept));
    profile_name += ".prob";
    rio::open_unit(kProfileUnit, profile_name);

    say("Range of total distribution...");
    say("Enter minimum x value (xmin):");
    rio::read_free_form(kConsole, {&xmin}, false);
    say("Enter maximum x value (xmax):");
    rio::read_free_form(kConsole, {&xmax}, false);
    say("Reading data...");
    // Always 1: the pair counter before the first pair is read.
    rio::write_free_form(kConsole, {rio::text("N = "), rio::integer(1)});
    // The grid is known before the first pair: the rows' sums are taken on
    // while the rest of the sample is read.
    Grid grid = engine::walk_grid(xmin, xmax);
    std::vector<engine::ProfileRow> rows =
        engine::compute_profile(grid, [&](engine::ProfileSums& sums) {
          read_sample(kSampleUnit, table, sums);
          // Disconnected once read, so the same name given again is read
          // again from its start instead of giving an empty profile over the
          // good one.
          rio::close_unit(kSampleUnit);
          say("Done reading data.");
        });
    write_profile(kProfileUnit, grid, rows);
    rio::close_unit(kProfileUnit);
  }
  say("finished...look in sampleID.txt");
  rio::stop_run(" ");
}

}  // namespace pdprofile
