// The peaks of a profile's density, and the grid step and row masses they
// are measured with; shared by pdplot's marks and pdstats' table, with the
// options both tools read for them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "profiles/profile_file.h"
#include "suite/arguments.h"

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
  double share;  // of the profile's mass: the rows from first_row to end_row
  // The rows [first_row, end_row) that share counts: from the lowest row
  // between this peak and the kept one before it (or the first row) to the
  // lowest row before the next kept one (or past the last).
  std::size_t first_row;
  std::size_t end_row;
  std::optional<int> pairs;  // holding the peak, when the sample is known
};

struct PeakOptions {
  double min_height = 0.05;      // fraction of the profile's highest density
  double min_prominence = 0.05;  // fraction of the peak's own density
  double min_gap = 0;            // x units; 0: no spacing rule
  int min_pairs = 3;             // applied when the sample is known
};

// A profile's sample as plain numbers: the floats pdprofile read, value
// and error of each pair.
struct PeakSample {
  std::span<const float> value;
  std::span<const float> error;
};

// The peaks of the density, in x order. A candidate is an interior local
// maximum (a plateau's at its first row; the first and last rows are never
// peaks, since the true maximum may lie beyond the range) that
//   - reaches min_height of the highest density,
//   - with a sample, lies within 2 errors of the values of at least
//     min_pairs pairs,
//   - and has a prominence of at least min_prominence of its own density:
//     it rises that far above the higher of the two lowest points that
//     part it from a higher candidate on either side (a side with none
//     does not count; a candidate with none on either side always stands).
// Of candidates closer than min_gap the higher stays (of equal ones the
// first). Every row's mass goes to one peak: neighbouring peaks part at the
// lowest row between them, so a maximum left out belongs to the peak it is
// joined to by the higher ground, and the shares add up to the profile's
// mass. A profile holding a NaN or an infinite density has no peaks.
// `width` holds each row's width on the x axis for the shares (as
// row_masses takes it).
std::vector<Peak> find_peaks(const Profile& profile, const PeakOptions& options,
                             const std::optional<PeakSample>& sample = {},
                             std::span<const double> width = {});

// The pairs whose value +- 2 errors holds x (a negative error counts by
// its size; a NaN in a pair keeps it out).
int pairs_holding(const PeakSample& sample, double x);

// The x of a peak at the maximum of its sample's exact density, the mean
// of the pairs' normal densities (each pair's curve as pdprofile draws it,
// a negative error's negative), worked in double: from the grid's peak at
// `row` the density's slope is followed uphill, a grid step at a time, to
// the first step where it turns (at most four steps away), and bisected
// there. Given to 0.001, or to a tenth of the grid step where that is
// finer. None where the slope does not turn within those steps (the
// sample's density has no maximum there: it did not make this profile),
// and for a row at either end.
std::optional<double> exact_peak_x(const PeakSample& sample,
                                   const Profile& profile, std::size_t row);

// Reads the value of the peak option words.name() names (--min-height,
// --min-prominence, --min-gap, --min-pairs) into options. Throws
// suite::Error for a bad value.
void set_peak_option(PeakOptions& options, suite::Arguments& words);

}  // namespace profiles
