// peaks: the peaks of each profile, with the pairs holding each where its
// sample is there, on profiles and samples in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "profiles/peaks.h"
#include "statistics/profile_set.h"
#include "suite/note.h"

namespace statistics {

// The profiles (each on a grid of its own), their samples and the peak
// finder's rules, pdstats' defaults unless set.
struct PeaksRequest : ProfileInputs {
  profiles::PeakOptions options;
};

// One peak of one profile.
struct PeakRow {
  std::size_t profile;  // its place in the result's names
  double x, density;
  double share;  // the mass between the minima either side
  // The pairs whose value +- 2 errors holds the peak, where the sample is
  // there.
  std::optional<int> pairs;
};

struct PeaksResult {
  std::vector<std::string> names;  // the profiles', in the order given
  std::vector<PeakRow> peaks;      // the profiles' in their order, in x order
  // Whether any profile has its sample: the table's pairs column.
  bool with_pairs = false;
  suite::Notes notes;
};

// Throws suite::Error naming the caller's labels: no profile, a profile of
// fewer than two rows or with a density NaN or infinite, a sample that did
// not make its profile, an option out of its range (named as pdstats'
// option).
PeaksResult find_peaks_table(PeaksRequest request);

// The same on profiles and samples already read and checked (pdstats'
// files), one set a profile.
PeaksResult find_peaks_table(const std::vector<ProfileSet>& sets,
                             const ProfileSamples& samples,
                             const profiles::PeakOptions& options);

}  // namespace statistics
