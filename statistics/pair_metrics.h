// The metrics of every pair of profiles, as compare and map use them.
#pragma once

#include <Eigen/Dense>
#include <cstddef>
#include <vector>

#include "statistics/metric.h"
#include "statistics/profile_metrics.h"
#include "statistics/profile_set.h"
#include "statistics/two_sample.h"

namespace statistics {

// Each sample of a set sorted once (sorted_values), for the tests of its
// pairs; `present` false where a profile has no sample.
struct SortedSamples {
  std::vector<std::vector<float>> values;
  std::vector<bool> present;
  std::size_t first_missing() const;  // present.size() when none is
};
SortedSamples sorted_samples(const ProfileSamples& samples);

// One metric as a full symmetric matrix, computing only what it is made of:
// that one profile metric, or else the samples' statistics, and their
// p-values only for a p-value. Throws suite::Error for a sample metric
// when a profile has no sample.
Eigen::MatrixXd metric_matrix(const ProfileSet& set,
                              const ProfileSamples& samples, Metric metric);

// Lets go of what the metrics never read: every profile's x and cumulative
// columns but the first profile's x (the grid's length).
void keep_only_densities(ProfileSet& set);

}  // namespace statistics
