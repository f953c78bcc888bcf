// YPP and tau: the youngest peak of the sample's probability density
// profile, and the grains between the minima around the youngest peaks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/profile_engine.h"
#include "profiles/peaks.h"
#include "profiles/profile_file.h"
#include "statistics/mda.h"

namespace statistics {

namespace {

// The peaks these methods read: 1 % of the highest density, as the peers
// use (the 5 % default of pdstats peaks hides small young peaks), and
// maxima at least a few grid steps apart, so that the last-bit ripples of
// single precision on a broad top do not make two peaks of one.
constexpr double kPeakHeight = 0.01;
constexpr double kPeakGapSteps = 10;

}  // namespace

MdaProfile mda_profile(const MdaSample& s) {
  MdaProfile p;
  if (s.size() == 0) return p;
  // The oldest grain (of equal ages, the widest) sets the upper end.
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s.age[i] > s.age[oldest] ||
        (s.age[i] == s.age[oldest] && s.sigma[i] > s.sigma[oldest]))
      oldest = i;
  }
  auto xmax = static_cast<float>(s.age[oldest] + 3 * s.sigma[oldest]);
  engine::Grid grid = engine::walk_grid(0.0f, xmax);
  profiles::Profile profile;
  for (const engine::ProfileRow& row : engine::compute_profile(
           grid, s.value.data(), s.error.data(), s.size())) {
    profile.x.push_back(row.x);
    profile.density.push_back(row.density);
  }
  profiles::PeakOptions options;
  options.min_height = kPeakHeight;
  options.min_gap = kPeakGapSteps * profiles::grid_step(profile);
  p.peaks = profiles::find_peaks(profile, options);
  p.x = std::move(profile.x);
  p.density = std::move(profile.density);
  return p;
}

MdaResult youngest_graphical_peak(const MdaSample& s, const MdaProfile& p) {
  for (const profiles::Peak& peak : p.peaks) {
    MdaResult r;
    for (std::size_t i = 0; i < s.size(); ++i) {
      double reach = 2 * s.sigma[i];
      if (s.age[i] - reach <= peak.x && peak.x <= s.age[i] + reach)
        r.grains.push_back(i);
    }
    if (r.grains.size() >= 2) {
      r.found = true;
      r.age = peak.x;
      return r;
    }
  }
  return {};
}

MdaResult tau_method(const MdaSample& s, const MdaProfile& p) {
  const std::vector<profiles::Peak>& peaks = p.peaks;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    // The outer intervals reach past the ends of the range.
    double low = k == 0 ? -kInf : p.x[peaks[k].first_row];
    double high = k + 1 == peaks.size() ? kInf : p.x[peaks[k].end_row];
    std::vector<std::size_t> grains;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (low <= s.age[i] && s.age[i] < high) grains.push_back(i);
    }
    if (grains.size() >= 3) return weighted_mean(s, grains);
  }
  return {};
}

}  // namespace statistics
