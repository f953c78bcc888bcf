// The metrics of every pair of profiles, as compare and map use them.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "statistics/metric.h"
#include "statistics/profile_metrics.h"
#include "statistics/profile_set.h"
#include "statistics/two_sample.h"

namespace statistics {

// Every metric of every pair of profiles: the profile metrics always, the
// tests of the samples where both samples are there.
struct PairMetrics {
  ProfileMetrics profile;
  // tests[i][j] for i <= j, where both samples are there.
  std::vector<std::vector<std::optional<TwoSampleResult>>> tests;
};

PairMetrics pair_metrics(const ProfileSet& set, const ProfileSamples& samples);

// One metric as a full symmetric matrix, computing only what it is made of:
// the profiles for a profile metric, else the samples. Throws
// suite::Error for a sample metric when a profile has no sample.
Eigen::MatrixXd metric_matrix(const ProfileSet& set,
                              const ProfileSamples& samples, Metric metric);

}  // namespace statistics
