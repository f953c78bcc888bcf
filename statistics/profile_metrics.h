// The metrics computed from the profiles alone, point by point on their
// common grid.
#pragma once

#include <Eigen/Dense>

#include "statistics/profile_set.h"

namespace statistics {

// The point-by-point metrics of every pair of profiles, as symmetric
// matrices (the diagonal holds each profile against itself). With masses
// f = density * the row's width:
//   similarity  sum sqrt(f g)                       (Gehrels 2000)
//   likeness    1 - sum |f - g| / 2                 (Satkoski et al. 2013)
//   r2          Pearson's r of the densities, squared
//                                      (Saylor and Sundell 2016); NaN when
//                                      a density column is constant
struct ProfileMetrics {
  Eigen::MatrixXd similarity, likeness, r2;
};

// Which of them to compute; the others are left empty.
struct WantedMetrics {
  bool similarity = false, likeness = false, r2 = false;
};
inline constexpr WantedMetrics kAllProfileMetrics{true, true, true};

ProfileMetrics profile_metrics(const ProfileSet& set,
                               WantedMetrics wanted = kAllProfileMetrics);

}  // namespace statistics
