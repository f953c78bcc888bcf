#include "profiles/peaks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "suite/error.h"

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

int pairs_holding(const PeakSample& sample, double x) {
  int count = 0;
  std::size_t n = std::min(sample.value.size(), sample.error.size());
  for (std::size_t k = 0; k < n; ++k) {
    double v = sample.value[k], reach = 2 * std::fabs(double{sample.error[k]});
    if (v - reach <= x && x <= v + reach) ++count;
  }
  return count;
}

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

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

// For each candidate, the lowest of the valleys between it and the nearest
// strictly higher candidate before it; kNone where there is none. valley[i]
// lies between candidates i and i + 1. A stack of the candidates still
// unmatched, highest at the bottom, each with the lowest valley from it to
// the next one up: linear in the candidates.
std::vector<double> cols_before(const std::vector<double>& height,
                                const std::vector<double>& valley) {
  struct Open {
    std::size_t k;
    double low;
  };
  std::vector<Open> open;
  std::vector<double> col(height.size(), kNone);
  for (std::size_t i = 0; i < height.size(); ++i) {
    if (i > 0) open.back().low = std::min(open.back().low, valley[i - 1]);
    while (!open.empty() && height[open.back().k] <= height[i]) {
      double low = open.back().low;
      open.pop_back();
      if (!open.empty()) open.back().low = std::min(open.back().low, low);
    }
    if (!open.empty()) col[i] = open.back().low;
    open.push_back({i, std::numeric_limits<double>::infinity()});
  }
  return col;
}

// Step 3: the candidates standing at least `fraction` of their own density
// above their key col, the higher of the cols on either side.
std::vector<std::size_t> prominent(const std::vector<std::size_t>& rows,
                                   const std::vector<double>& d,
                                   double fraction) {
  std::size_t k = rows.size();
  if (k < 2) return rows;
  std::vector<double> height(k), valley(k - 1);
  for (std::size_t i = 0; i < k; ++i) height[i] = d[rows[i]];
  for (std::size_t i = 0; i + 1 < k; ++i) {
    valley[i] =
        *std::min_element(d.begin() + static_cast<std::ptrdiff_t>(rows[i]),
                          d.begin() + static_cast<std::ptrdiff_t>(rows[i + 1]));
  }
  std::vector<double> left = cols_before(height, valley);
  std::reverse(height.begin(), height.end());
  std::reverse(valley.begin(), valley.end());
  std::vector<double> right = cols_before(height, valley);
  std::reverse(right.begin(), right.end());
  std::reverse(height.begin(), height.end());

  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < k; ++i) {
    double col = std::fmax(left[i], right[i]);  // NaN only where both are
    if (std::isnan(col) || height[i] - col >= fraction * height[i])
      kept.push_back(rows[i]);
  }
  return kept;
}

// Step 4: the highest first; each takes its place unless a kept peak lies
// closer than the gap.
std::vector<std::size_t> spaced(const std::vector<std::size_t>& rows,
                                const Profile& profile, double gap) {
  if (!(gap > 0)) return rows;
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
                             const std::optional<PeakSample>& sample,
                             std::span<const double> width) {
  const std::vector<double>& d = profile.density;
  std::size_t n = d.size();
  if (n < 3 || profile.x.size() != n) return {};
  if (std::any_of(d.begin(), d.end(),
                  [](double v) { return !std::isfinite(v); }))
    return {};

  // Step 2: maxima below the height bound, or held by too few pairs, are
  // no candidates; nor are they higher ground for the others.
  double highest = *std::max_element(d.begin(), d.end());
  if (!(highest > 0)) return {};
  std::vector<std::size_t> rows;
  for (std::size_t r : local_maxima(d)) {
    if (d[r] < options.min_height * highest) continue;
    if (sample && pairs_holding(*sample, profile.x[r]) < options.min_pairs)
      continue;
    rows.push_back(r);
  }
  rows = prominent(rows, d, options.min_prominence);
  rows = spaced(rows, profile, options.min_gap);

  // Step 5: neighbouring peaks part at the lowest row between them (its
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
    Peak peak{rows[k], profile.x[rows[k]], d[rows[k]], 0, first, n, {}};
    if (sample) peak.pairs = pairs_holding(*sample, peak.x);
    peaks.push_back(peak);
  }
  for (Peak& p : peaks) {
    p.share = std::accumulate(
        mass.begin() + static_cast<std::ptrdiff_t>(p.first_row),
        mass.begin() + static_cast<std::ptrdiff_t>(p.end_row), 0.0);
  }
  return peaks;
}

namespace {

// The slope of the sample's density at t, but for its positive factor
// 1/(n sqrt(2 pi)): the sum of each pair's -z phi(z)/e^2, z = (t - v)/e.
// A pair with a NaN or an error of 0 adds nothing (nor does it to the
// profile, which it makes NaN: no profile with peaks has one).
double slope(const PeakSample& sample, double t) {
  double sum = 0;
  std::size_t n = std::min(sample.value.size(), sample.error.size());
  for (std::size_t k = 0; k < n; ++k) {
    double e = sample.error[k];
    double z = (t - sample.value[k]) / e;
    double term = -z * std::exp(-0.5 * z * z) / (e * e);
    if (std::isfinite(term)) sum += term;
  }
  return sum;
}

// x given to `decimals` places.
double rounded(double x, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;
}

}  // namespace

std::optional<double> exact_peak_x(const PeakSample& sample,
                                   const Profile& profile, std::size_t row) {
  std::size_t n = profile.x.size();
  double step = grid_step(profile);
  if (row == 0 || row + 1 >= n || !(step > 0)) return {};
  // Step 1: uphill from the grid's peak to the step where the slope turns.
  double x0 = profile.x[row];
  double s0 = slope(sample, x0);
  if (s0 == 0) return x0;
  double dir = s0 > 0 ? 1 : -1;
  double from = x0, to = x0;
  bool turned = false;
  for (int k = 1; k <= 4 && !turned; ++k) {
    from = to;
    to = x0 + dir * step * k;
    turned = slope(sample, to) * dir <= 0;
  }
  if (!turned) return {};
  // Step 2: bisection on the slope's sign, uphill at `from`.
  for (int i = 0; i < 200; ++i) {
    double mid = from + (to - from) / 2;
    if (mid == from || mid == to) break;
    (slope(sample, mid) * dir > 0 ? from : to) = mid;
  }
  // Step 3: to 0.001, or a tenth of a finer step.
  int decimals =
      std::max(3, static_cast<int>(std::ceil(-std::log10(step))) + 1);
  return rounded(from + (to - from) / 2, decimals);
}

void set_peak_option(PeakOptions& options, suite::Arguments& words) {
  const std::string name = words.name();
  const std::string text = words.value();
  if (name == "--min-pairs") {
    std::optional<int> count = suite::whole_number(text);
    if (!count || *count < 0) {
      throw suite::Error(name + " needs a whole number from 0 up, not \"" +
                         text + "\"");
    }
    options.min_pairs = *count;
    return;
  }
  bool fraction = name != "--min-gap";
  std::optional<double> value = suite::finite_number(text);
  if (!value || *value < 0 || (fraction && *value > 1)) {
    throw suite::Error(
        name + " needs " +
        (fraction ? "a fraction from 0 to 1" : "a distance of 0 or more") +
        ", not \"" + text + "\"");
  }
  if (name == "--min-height") {
    options.min_height = *value;
  } else if (name == "--min-prominence") {
    options.min_prominence = *value;
  } else if (name == "--min-gap") {
    options.min_gap = *value;
  } else {
    throw suite::Error(name + " is no peak option");
  }
}

}  // namespace profiles
