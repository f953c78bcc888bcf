// The profiles compare, peaks and map work on, checked to share one grid,
// and their samples, checked to have made them: from files or in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_file.h"
#include "samples/named_inputs.h"
#include "samples/sample_file.h"
#include "suite/note.h"

namespace statistics {

// Profiles on one grid, as the metrics need them: every x column the same
// text row by row, every density finite.
struct ProfileSet {
  std::vector<std::string> paths;  // in messages: the paths as given
  std::vector<std::string> names;  // in tables: the sample names
  std::vector<profiles::Profile> profiles;
  // Each row's width on the x axis, the same for every profile: on the grid
  // pdprofile walked where a range's walk writes the x column, else the
  // x column's span over its intervals.
  std::vector<double> row_width;
  std::vector<double> window_mass;  // each profile's sum of density * width
  std::size_t rows() const { return profiles.front().x.size(); }
  std::size_t size() const { return profiles.size(); }
};

// The raw sample of each profile, where it has one, named in messages by
// `files` (a file's path, or the label its caller gave it).
struct ProfileSamples {
  std::vector<std::string> files;  // empty where a profile has no sample
  std::vector<std::optional<samples::SamplePairs>> pairs;
  bool any() const;
};

// The width of each row of a profile file's grid: halfway to its neighbours
// on the grid pdprofile walked (samples::row_widths), of the range it was
// likeliest given (samples::range_of_profile), found from the x
// column's text; where no range's walk writes the column (a profile made by
// hand or by another program), the span of the x column over its intervals
// for every row, good to the rounding of the written x (six or seven
// digits: a few parts in a million of each mass).
std::vector<double> row_widths_of(std::string_view text,
                                  const profiles::Profile& profile);

// Reads every file; throws suite::Error for a file that cannot be read
// or parsed, one whose x column differs from the first file's (naming both
// files and the row), fewer than two rows, or a density that is NaN or
// infinite.
ProfileSet load_profile_set(const std::vector<std::string>& paths);

// Profiles and their samples in memory, as compare, peaks and map take
// them, each named as its caller named it.
struct ProfileInputs {
  std::vector<samples::NamedProfile> profiles;
  // None at all, or one a profile: its sample where it has one.
  std::vector<std::optional<samples::NamedSample>> samples;
  // None, or one a profile: whether it is a profile or a KDE, which are
  // never compared; where none are given, each is told by its label's
  // ending (".prob", ".kde").
  std::vector<profiles::ProfileKind> kinds;
  // None, or one a sample: true where the caller made this very profile of
  // this very sample (a profile it computed, a KDE it made), which is then
  // taken as it is; every other sample is checked against its profile's
  // rows before it is used (samples::check_sample_of_profile).
  std::vector<bool> made_of_sample;
  // What reading these inputs told (a profile file without its sample
  // beside it), handed on in the result.
  suite::Notes notes;
};

// The profiles of `inputs` on one grid, checked as load_profile_set checks
// files and named by their labels in its refusals; their parsed rows are
// moved out of `inputs` (their texts stay).
ProfileSet profile_set_of(ProfileInputs& inputs);

// Each profile of `inputs` as a set of its own, for the verbs that take
// profiles on grids of their own (peaks).
std::vector<ProfileSet> profile_sets_of(ProfileInputs& inputs);

// The samples of `inputs` beside their profiles (as profile_set_of or
// profile_sets_of left them), checked before any is used: throws
// suite::Error for a count of samples other than the profiles', a sample
// without errors, and a sample that cannot have made its profile (named by
// both labels). Their pairs are moved out of `inputs`.
ProfileSamples samples_of(ProfileInputs& inputs,
                          const std::vector<const profiles::Profile*>& made);
ProfileSamples samples_of(ProfileInputs& inputs, const ProfileSet& set);

// Throws suite::Error where `verb` (compare, map) is given fewer than two
// profiles.
void refuse_fewer_than_two(const char* verb, const ProfileInputs& inputs);

// The refusal of a sample of values alone where a command needs errors.
std::string needs_errors(const std::string& sample);
// Throws suite::Error where the paths hold both a profile (.prob) and a
// KDE (.kde), which load_profile_set refuses.
void refuse_mixed_profile_kinds(const std::vector<std::string>& paths);

}  // namespace statistics
