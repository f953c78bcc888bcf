#include "statistics/peak_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>

#include "suite/error.h"

namespace statistics {

namespace {

// The shortest text that reads back as the same double, as a refusal
// quotes the number given.
std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  for (int digits = 1; digits < 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
    if (std::strtod(shorter, nullptr) == v) return shorter;
  }
  return buf;
}

// The rules pdstats' options allow, refused in their words.
void refuse_bad_options(const profiles::PeakOptions& o) {
  if (o.min_pairs < 0) {
    throw suite::Error("--min-pairs needs a whole number from 0 up, not \"" +
                       std::to_string(o.min_pairs) + "\"");
  }
  for (auto [name, value, fraction] :
       {std::tuple{"--min-height", o.min_height, true},
        std::tuple{"--min-prominence", o.min_prominence, true},
        std::tuple{"--min-gap", o.min_gap, false}}) {
    if (!std::isfinite(value) || value < 0 || (fraction && value > 1)) {
      throw suite::Error(
          std::string(name) + " needs " +
          (fraction ? "a fraction from 0 to 1" : "a distance of 0 or more") +
          ", not \"" + number_text(value) + "\"");
    }
  }
}

// Each profile's peaks; the x of each at its sample's exact maximum where
// the profile is one of pdprofile's (a KDE's kernels are not its pairs'
// curves) and its sample is there, else at the grid's row.
PeaksResult peaks_of(const std::vector<ProfileSet>& sets,
                     const ProfileSamples& samples,
                     const profiles::PeakOptions& options,
                     const std::vector<profiles::ProfileKind>& kinds) {
  PeaksResult result;
  result.with_pairs = samples.any();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    result.names.push_back(sets[i].names.front());
    const profiles::Profile& profile = sets[i].profiles.front();
    // The pairs rule is the peak finder's own, as pdplot applies it.
    std::optional<profiles::PeakSample> sample;
    if (const auto& pairs = samples.pairs[i]) {
      sample = profiles::PeakSample{pairs->value, pairs->error};
    }
    bool exact = sample && kinds[i] != profiles::ProfileKind::Kde;
    for (const profiles::Peak& peak :
         profiles::find_peaks(profile, options, sample, sets[i].row_width)) {
      double x = peak.x;
      if (exact) {
        x = profiles::exact_peak_x(*sample, profile, peak.row).value_or(x);
      }
      result.peaks.push_back({i, x, peak.density, peak.share, peak.pairs});
    }
  }
  return result;
}

}  // namespace

PeaksResult find_peaks_table(const std::vector<ProfileSet>& sets,
                             const ProfileSamples& samples,
                             const profiles::PeakOptions& options) {
  std::vector<profiles::ProfileKind> kinds;
  kinds.reserve(sets.size());
  for (const ProfileSet& set : sets)
    kinds.push_back(profiles::profile_kind(set.paths.front()));
  return peaks_of(sets, samples, options, kinds);
}

PeaksResult find_peaks_table(PeaksRequest request) {
  if (request.profiles.empty()) throw suite::Error("peaks needs a profile");
  refuse_bad_options(request.options);
  // Peaks are per profile: the profiles need not share a grid, but each
  // must have finite densities.
  std::vector<ProfileSet> sets = profile_sets_of(request);
  // Each profile's kind as given (checked by now), else by its label.
  std::vector<profiles::ProfileKind> kinds = request.kinds;
  if (kinds.empty()) {
    for (const samples::NamedProfile& p : request.profiles)
      kinds.push_back(profiles::profile_kind(p.label));
  }
  std::vector<const profiles::Profile*> made;
  made.reserve(sets.size());
  for (const ProfileSet& set : sets) made.push_back(&set.profiles.front());
  ProfileSamples samples = samples_of(request, made);
  PeaksResult result = peaks_of(sets, samples, request.options, kinds);
  result.notes = std::move(request.notes);
  return result;
}

}  // namespace statistics
