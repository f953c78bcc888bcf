/*
 * Fills the symmetric matrix of one metric over all pairs of profiles. metric_matrix sends the
 * three density metrics to profile_metrics and the rest to test_matrix, which sorts each sample
 * once and then compares the pairs in parallel. Samples and profiles are matched by index, so both
 * have to be in the same order. keep_only_densities frees columns beforehand to make room for the
 * matrices.
 */
#include "statistics/pair_metrics.h"

#include <malloc.h>

#include <string>

#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

std::size_t SortedSamples::first_missing() const {
  for (std::size_t i = 0; i < present.size(); ++i)
    if (!present[i]) return i;
  return present.size();
}

SortedSamples sorted_samples(const ProfileSamples& samples) {
  const std::size_t n = samples.pairs.size();
  SortedSamples sorted{std::vector<std::vector<float>>(n),
                       std::vector<bool>(n)};
  // Filled before the parallel loop, on one thread: vector<bool> packs its flags into shared
  // words, so threads setting neighbouring flags would race. The vectors in `values` are separate
  // objects and can be filled side by side.
  for (std::size_t i = 0; i < n; ++i)
    sorted.present[i] = samples.pairs[i].has_value();
  parallel_for(n, [&](std::size_t i) {
    if (samples.pairs[i])
      sorted.values[i] = sorted_values(samples.pairs[i]->value);
  });
  return sorted;
}

namespace {

// The default is for metrics that aren't tests; test_matrix has returned with W1 and W2 before it
// gets here.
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

Eigen::MatrixXd test_matrix(const ProfileSet& set,
                            const ProfileSamples& samples, Metric metric) {
  const SortedSamples sorted = sorted_samples(samples);
  // No samples at all are every one missing.
  if (std::size_t missing = sorted.present.empty() ? 0 : sorted.first_missing();
      missing < set.size()) {
    // `missing` also indexes the set's paths. With no samples at all it is 0, so the first profile
    // is named; an empty set never gets here.
    throw suite::Error(std::string(metric_name(metric)) +
                       " needs the sample of every profile, and " +
                       set.paths[missing] +
                       " has none (no file beside it; give --samples)");
  }
  const std::size_t n = set.size();
  Eigen::MatrixXd values(n, n);
  if (metric == Metric::W1 || metric == Metric::W2) {
    parallel_for(n, [&](std::size_t i) {
      for (std::size_t j = i; j < n; ++j) {
        const Wasserstein w = wasserstein(sorted.values[i], sorted.values[j]);
        auto ii = static_cast<Eigen::Index>(i),
             jj = static_cast<Eigen::Index>(j);
        // Both halves are written at once. A pair belongs to the row of its smaller index, so no
        // two threads write the same cell.
        values(ii, jj) = values(jj, ii) = metric == Metric::W1 ? w.w1 : w.w2;
      }
    });
    return values;
  }
  // Step 1: every pair's counts, a row of pairs at a time on every core
  // (the diagonal too: each sample against itself).
  std::vector<TwoSampleCounts> counts(n * (n + 1) / 2);
  // Where row i starts in the packed upper triangle. For n = 4 the rows start at 0, 4, 7 and 9,
  // and the pair (2, 3) lies at 7 + 3 - 2 = 8, of 10 in all.
  auto first_of = [n](std::size_t i) { return i * n - i * (i - 1) / 2; };
  parallel_for(n, [&](std::size_t i) {
    for (std::size_t j = i; j < n; ++j)
      counts[first_of(i) + j - i] =
          two_sample_counts(sorted.values[i], sorted.values[j]);
  });
  // Step 2: the exact p-values only for a p-value, each distinct one once.
  ExactTails tails;
  // Has to see all the counts before the loop below asks for results.
  if (metric == Metric::KsP || metric == Metric::KuiperP) tails.add(counts);
  parallel_for(n, [&](std::size_t i) {
    for (std::size_t j = i; j < n; ++j) {
      const TwoSampleCounts& c = counts[first_of(i) + j - i];
      const double v =
          test_value(metric == Metric::Ks || metric == Metric::Kuiper
                         ? two_sample_statistics(c)
                         : tails.result(c),
                     metric);
      auto ii = static_cast<Eigen::Index>(i), jj = static_cast<Eigen::Index>(j);
      values(ii, jj) = values(jj, ii) = v;
    }
  });
  return values;
}

}  // namespace

Eigen::MatrixXd metric_matrix(const ProfileSet& set,
                              const ProfileSamples& samples, Metric metric) {
  switch (metric) {
    case Metric::Similarity:
      return profile_metrics(set, {.similarity = true}).similarity;
    case Metric::Likeness:
      return profile_metrics(set, {.likeness = true}).likeness;
    case Metric::R2:
      return profile_metrics(set, {.r2 = true}).r2;
    // Only this branch reads `samples`, so the density metrics work without them.
    default:
      return test_matrix(set, samples, metric);
  }
}

void keep_only_densities(ProfileSet& set) {
  for (std::size_t i = 0; i < set.profiles.size(); ++i) {
    profiles::Profile& p = set.profiles[i];
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    if (i > 0) std::vector<double>().swap(p.x);
    std::vector<double>().swap(p.cumulative);
  }
  // The columns lie in the heap among smaller blocks: their pages go back
  // to the system now, or the metrics' matrices would come on top of them.
  malloc_trim(0);
}

}  // namespace statistics
