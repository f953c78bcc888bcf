#include "profiles/peaks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace profiles {

double grid_step(const Profile& profile) {
  std::size_t n = profile.x.size();
  if (n < 2) return 0;
  return (profile.x[n - 1] - profile.x[0]) / static_cast<double>(n - 1);
}

std::vector<double> row_masses(const Profile& profile,
                               std::span<const double> width) {
  double dx = grid_step(profile);
  std::vector<double> mass(profile.density.size());
  for (std::size_t i = 0; i < mass.size(); ++i)
    mass[i] = profile.density[i] * (width.empty() ? dx : width[i]);
  return mass;
}

namespace {

// Step 1: every interior maximum, plateaus at their first row.
std::vector<std::size_t> local_maxima(const std::vector<double>& d) {
  std::vector<std::size_t> rows;
  std::size_t n = d.size();
  std::size_t i = 1;
  while (i + 1 < n) {
    if (d[i] > d[i - 1]) {
      std::size_t j = i;
      while (j + 1 < n && d[j + 1] == d[i]) ++j;
      if (j + 1 < n && d[j + 1] < d[i]) rows.push_back(i);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return rows;
}

// Step 3: the highest first; each takes its place unless a kept peak lies
// closer than the gap.
std::vector<std::size_t> spaced(const std::vector<std::size_t>& rows,
                                const Profile& profile, double gap) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return profile.density[rows[a]] > profile.density[rows[b]];
                   });
  std::vector<std::size_t> chosen;
  for (std::size_t k : order) {
    double x = profile.x[rows[k]];
    bool near = std::any_of(chosen.begin(), chosen.end(), [&](std::size_t r) {
      return std::fabs(profile.x[r] - x) < gap;
    });
    if (!near) chosen.push_back(rows[k]);
  }
  // Back in row order, as the maxima came.
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

std::vector<Peak> find_peaks(const Profile& profile, const PeakOptions& options,
                             std::span<const double> width) {
  const std::vector<double>& d = profile.density;
  std::size_t n = d.size();
  if (n < 3 || profile.x.size() != n) return {};
  if (std::any_of(d.begin(), d.end(),
                  [](double v) { return !std::isfinite(v); }))
    return {};

  // Step 2: maxima below the height bound drop out.
  double highest = *std::max_element(d.begin(), d.end());
  if (!(highest > 0)) return {};
  std::vector<std::size_t> rows;
  for (std::size_t r : local_maxima(d)) {
    if (d[r] >= options.min_height * highest) rows.push_back(r);
  }

  double gap = options.min_gap >= 0
                   ? options.min_gap
                   : 0.01 * std::fabs(profile.x[n - 1] - profile.x[0]);
  rows = spaced(rows, profile, gap);

  // Step 4: neighbouring peaks part at the lowest row between them (its
  // first, on a flat floor); that row belongs to the later peak.
  std::vector<double> mass = row_masses(profile, width);
  std::vector<Peak> peaks;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::size_t first = 0;
    if (k > 0) {
      first = static_cast<std::size_t>(
          std::min_element(d.begin() + static_cast<std::ptrdiff_t>(rows[k - 1]),
                           d.begin() + static_cast<std::ptrdiff_t>(rows[k])) -
          d.begin());
      peaks.back().end_row = first;
    }
    peaks.push_back({rows[k], profile.x[rows[k]], d[rows[k]], 0, first, n});
  }
  for (Peak& p : peaks) {
    p.share = std::accumulate(
        mass.begin() + static_cast<std::ptrdiff_t>(p.first_row),
        mass.begin() + static_cast<std::ptrdiff_t>(p.end_row), 0.0);
  }
  return peaks;
}

}  // namespace profiles
