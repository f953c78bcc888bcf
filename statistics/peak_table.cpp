#include <optional>

#include "profiles/peaks.h"
#include "statistics/csv.h"
#include "statistics/profile_set.h"
#include "statistics/sample_source.h"
#include "statistics/verbs.h"

namespace statistics {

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
    // The pairs rule is the peak finder's own, as pdplot applies it.
    std::optional<profiles::PeakSample> sample;
    if (const auto& pairs = samples.pairs[i]) {
      sample = profiles::PeakSample{pairs->value, pairs->error};
    }
    for (const profiles::Peak& peak :
         profiles::find_peaks(sets[i].profiles.front(), cl.peak_options, sample,
                              sets[i].row_width)) {
      std::vector<std::string> row{csv_text(sets[i].names.front()),
                                   csv_number(peak.x), csv_number(peak.density),
                                   csv_number(peak.share)};
      if (peak.pairs) {
        row.push_back(std::to_string(*peak.pairs));
      } else if (samples.any()) {
        row.emplace_back();
      }
      out += csv_row(row);
    }
  }
  return out;
}

}  // namespace statistics
