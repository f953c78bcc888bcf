#include "samples/sample_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "profiles/error.h"
#include "samples/kde_file.h"

namespace samples {

namespace {

constexpr int kRowsChecked = 8;
constexpr double kTolerance = 0.01;  // of the profile's highest density

// The mean of the pairs' normal curves at x, as the profile averages them.
double density_at(const SamplePairs& pairs, double x) {
  double sum = 0;
  for (std::size_t i = 0; i < pairs.value.size(); ++i) {
    double d = x - pairs.value[i], s = pairs.error[i];
    sum +=
        std::exp(-d * d / (2 * s * s)) / (s * std::sqrt(2 * std::numbers::pi));
  }
  return sum / static_cast<double>(pairs.value.size());
}

// Half a unit of the sixth significant digit: how far a printed x may lie
// from the x the profile was computed at.
double printed_rounding(double x) {
  if (x == 0) return 0;
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 5);
}

}  // namespace

void check_sample_of_profile(const SamplePairs& pairs,
                             const std::string& sample_path,
                             const profiles::Profile& profile) {
  if (profiles::profile_kind(profile.name) == profiles::ProfileKind::Kde) {
    check_sample_of_kde(pairs, sample_path, profile);
    return;
  }
  const auto& density = profile.density;
  if (density.empty() ||
      !std::all_of(density.begin(), density.end(),
                   [](double d) { return std::isfinite(d); })) {
    return;
  }
  std::size_t highest =
      std::max_element(density.begin(), density.end()) - density.begin();
  double slack = kTolerance * std::fabs(density[highest]);
  for (int k = 0; k <= kRowsChecked; ++k) {
    std::size_t row =
        k == kRowsChecked ? highest : k * (density.size() - 1) / kRowsChecked;
    double x = profile.x[row], dx = printed_rounding(x);
    double theirs[] = {density_at(pairs, x - dx), density_at(pairs, x),
                       density_at(pairs, x + dx)};
    double low = *std::min_element(std::begin(theirs), std::end(theirs));
    double high = *std::max_element(std::begin(theirs), std::end(theirs));
    if (pairs.value.empty() || !(density[row] >= low - slack) ||
        !(density[row] <= high + slack)) {
      char numbers[160];
      std::snprintf(numbers, sizeof numbers,
                    "at x = %g the profile's density is %.6g, theirs %.6g", x,
                    density[row], pairs.value.empty() ? 0.0 : theirs[1]);
      throw profiles::Error(
          sample_path + " is not the sample of " + profile.name + ": its " +
          std::to_string(pairs.value.size()) + " pairs do not make it (" +
          numbers + "); give --samples in the profiles' order");
    }
  }
}

}  // namespace samples
