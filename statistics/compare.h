// compare: the metrics of every pair of profiles, or one metric as a
// square matrix, on profiles and samples in memory.
#pragma once

#include <Eigen/Dense>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "statistics/metric.h"
#include "statistics/profile_set.h"
#include "statistics/two_sample.h"
#include "suite/note.h"

namespace statistics {

// The profiles (at least two, on one grid), their samples, and the metric
// to give as a square matrix, if one is asked for in place of the pairs.
struct CompareRequest : ProfileInputs {
  std::optional<Metric> matrix;
};

// One pair of profiles, a before b in the order given.
struct ComparePair {
  std::size_t a, b;  // the profiles' places in the result's names
  double similarity, likeness, r2;
  double mass_a, mass_b;  // each profile's sum of density * width
  // Both tests of the samples, where both are there.
  std::optional<TwoSampleResult> tests;
  // The Wasserstein distances of the samples, where both are there.
  std::optional<Wasserstein> wasserstein;
};

struct CompareResult {
  std::vector<std::string> names;  // the profiles', in the order given
  // Without a matrix: every pair a < b, a's pairs in the order of b.
  std::vector<ComparePair> pairs;
  // Whether any profile has its sample: the tests' columns of the table.
  bool with_tests = false;
  // With a matrix: the metric of every pair, names by names.
  std::optional<Metric> matrix_metric;
  Eigen::MatrixXd matrix;
  suite::Notes notes;
};

// Throws suite::Error naming the caller's labels: fewer than two profiles,
// profiles on different grids or of mixed kinds, a density NaN or
// infinite, a sample that did not make its profile, a sample metric's
// matrix where a profile has no sample.
CompareResult compare(CompareRequest request);

// The same on a set and samples already read and checked (pdstats' files).
CompareResult compare(const ProfileSet& set, const ProfileSamples& samples,
                      std::optional<Metric> matrix);

// Every pair a < b of a set, handed to `sink` as they are computed, in
// blocks of consecutive pairs in the order of CompareResult::pairs, so
// that no table of every pair is held. Returns with_tests.
using PairSink = std::function<void(const std::vector<ComparePair>&)>;
bool compare_pairs(const ProfileSet& set, const ProfileSamples& samples,
                   const PairSink& sink);

}  // namespace statistics
