#include "statistics/compare.h"

#include <utility>

#include "statistics/pair_metrics.h"

namespace statistics {

namespace {

std::vector<ComparePair> pairs_of(const ProfileSet& set, PairMetrics m) {
  const std::size_t n = set.size();
  std::vector<ComparePair> pairs;
  pairs.reserve(n * (n - 1) / 2);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      auto ii = static_cast<Eigen::Index>(i), jj = static_cast<Eigen::Index>(j);
      pairs.push_back({i, j, m.profile.similarity(ii, jj),
                       m.profile.likeness(ii, jj), m.profile.r2(ii, jj),
                       set.window_mass[i], set.window_mass[j], m.tests[i][j]});
    }
    std::vector<std::optional<TwoSampleResult>>().swap(m.tests[i]);
  }
  return pairs;
}

}  // namespace

CompareResult compare(const ProfileSet& set, const ProfileSamples& samples,
                      std::optional<Metric> matrix) {
  CompareResult result;
  result.names = set.names;
  result.with_tests = samples.any();
  if (matrix) {
    result.matrix_metric = matrix;
    result.matrix = metric_matrix(set, samples, *matrix);
  } else {
    result.pairs = pairs_of(set, pair_metrics(set, samples));
  }
  return result;
}

CompareResult compare(CompareRequest request) {
  refuse_fewer_than_two("compare", request);
  ProfileSet set = profile_set_of(request);
  ProfileSamples samples = samples_of(request, set);
  CompareResult result = compare(set, samples, request.matrix);
  result.notes = std::move(request.notes);
  return result;
}

}  // namespace statistics
