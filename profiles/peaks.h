#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "profiles/profile_file.h"

namespace profiles {

// The grid step of a profile: the span of its x column over its intervals,
// so that the six-digit rounding of single x texts does not enter; 0 for a
// profile of fewer than two rows.
double grid_step(const Profile& profile);

// The mass of each row: its density times its width, one a row, or where
// none are given the grid step.
std::vector<double> row_masses(const Profile& profile,
                               std::span<const double> width = {});

struct Peak {
  std::size_t row;  // of the maximum
  double x;
  double density;
  double share;  // of the sample's mass between the neighbouring minima
  // The rows [first_row, end_row) that share counts: from the minimum before
  // the peak (or the first row) to the minimum after it (or past the last).
  std::size_t first_row;
  std::size_t end_row;
};

struct PeakOptions {
  double min_height = 0.05;  // fraction of the profile's highest density
  double min_gap = -1;       // x units; below 0: 1 % of the x range
};

// The local maxima of the density, in x order, that reach min_height of the
// highest density and lie at least min_gap apart (of two closer ones the
// higher stays; of equal ones the first). A maximum on a plateau lies at its
// first row; the first and the last row are never peaks, since the true
// maximum may lie beyond the range. A profile holding a NaN or an infinite
// density has no peaks.
// `width` holds each row's width on the x axis for the shares (as
// row_masses takes it).
std::vector<Peak> find_peaks(const Profile& profile, const PeakOptions& options,
                             std::span<const double> width = {});

}  // namespace profiles
