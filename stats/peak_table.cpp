#include <cmath>

#include "profiles/peaks.h"
#include "stats/csv.h"
#include "stats/profile_set.h"
#include "stats/sample_source.h"
#include "stats/verbs.h"

namespace stats {

namespace {

// Pairs whose value +- 2 errors holds x (a negative error counts by its
// size; a NaN in a pair keeps it out).
int pairs_holding(const samples::SamplePairs& pairs, double x) {
  int count = 0;
  for (std::size_t k = 0; k < pairs.value.size(); ++k) {
    double v = pairs.value[k], reach = 2 * std::fabs(double{pairs.error[k]});
    if (v - reach <= x && x <= v + reach) ++count;
  }
  return count;
}

}  // namespace

std::string run_peaks(const CommandLine& cl) {
  // Peaks are per profile: the files need not share a grid, but each must
  // have finite densities.
  std::vector<ProfileSet> sets;
  for (const std::string& file : cl.files)
    sets.push_back(load_profile_set({file}));
  std::vector<const profiles::Profile*> profiles;
  profiles.reserve(sets.size());
  for (const auto& set : sets) profiles.push_back(&set.profiles.front());
  ProfileSamples samples = load_fitting_samples(cl, profiles);

  std::vector<std::string> header{"sample", "x", "density", "share"};
  if (samples.any()) header.push_back("pairs");
  std::string out = csv_row(header);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const auto& sample = samples.pairs[i];
    for (const profiles::Peak& peak : profiles::find_peaks(
             sets[i].profiles.front(), cl.peak_options, sets[i].row_width)) {
      std::vector<std::string> row{csv_text(sets[i].names.front()),
                                   csv_number(peak.x), csv_number(peak.density),
                                   csv_number(peak.share)};
      if (sample) {
        int pairs = pairs_holding(*sample, peak.x);
        if (pairs < cl.min_pairs) continue;
        row.push_back(std::to_string(pairs));
      } else if (samples.any()) {
        row.emplace_back();
      }
      out += csv_row(row);
    }
  }
  return out;
}

}  // namespace stats
