#include "statistics/pair_metrics.h"

#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

namespace {

using PairTests = std::vector<std::vector<std::optional<TwoSampleResult>>>;

PairTests pair_tests(const ProfileSamples& samples) {
  const std::size_t n = samples.pairs.size();
  // Each sample is sorted once; every pair is then one merge. A row of
  // pairs at a time on every core.
  std::vector<std::vector<float>> sorted(n);
  parallel_for(n, [&](std::size_t i) {
    if (samples.pairs[i]) sorted[i] = sorted_values(samples.pairs[i]->value);
  });
  PairTests tests(n, std::vector<std::optional<TwoSampleResult>>(n));
  parallel_for(n, [&](std::size_t i) {
    for (std::size_t j = i; j < n; ++j) {
      if (samples.pairs[i] && samples.pairs[j]) {
        tests[i][j] = two_sample_tests(sorted[i], sorted[j]);
      }
    }
  });
  return tests;
}

double test_value(const TwoSampleResult& r, Metric metric) {
  switch (metric) {
    case Metric::Ks:
      return r.ks.statistic;
    case Metric::KsP:
      return r.ks.p;
    case Metric::Kuiper:
      return r.kuiper.statistic;
    case Metric::KuiperP:
      return r.kuiper.p;
    default:
      return 0;
  }
}

}  // namespace

PairMetrics pair_metrics(const ProfileSet& set, const ProfileSamples& samples) {
  return {profile_metrics(set), pair_tests(samples)};
}

Eigen::MatrixXd metric_matrix(const ProfileSet& set,
                              const ProfileSamples& samples, Metric metric) {
  switch (metric) {
    case Metric::Similarity:
      return profile_metrics(set).similarity;
    case Metric::Likeness:
      return profile_metrics(set).likeness;
    case Metric::R2:
      return profile_metrics(set).r2;
    default:
      break;
  }
  const PairTests tests = pair_tests(samples);
  const auto n = static_cast<Eigen::Index>(set.size());
  Eigen::MatrixXd values(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = i; j < n; ++j) {
      const auto& r =
          tests[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (!r) {
        std::size_t missing =
            tests[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)]
                ? static_cast<std::size_t>(j)
                : static_cast<std::size_t>(i);
        throw suite::Error(std::string(metric_name(metric)) +
                           " needs the sample of every profile, and " +
                           set.paths[missing] +
                           " has none (no file beside it; give --samples)");
      }
      values(i, j) = values(j, i) = test_value(*r, metric);
    }
  }
  return values;
}

}  // namespace statistics
