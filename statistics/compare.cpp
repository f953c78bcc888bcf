#include "statistics/compare.h"

#include <utility>

#include "statistics/pair_metrics.h"
#include "statistics/parallel.h"

namespace statistics {

namespace {

// About this many pairs a block: 4 MB of them, a few ms of work.
constexpr std::size_t kBlockPairs = 1 << 15;

}  // namespace

bool compare_pairs(const ProfileSet& set, const ProfileSamples& samples,
                   const PairSink& sink) {
  const ProfileMetrics m = profile_metrics(set);
  const SortedSamples sorted = sorted_samples(samples);
  const bool with_tests = samples.any();
  const std::size_t n = set.size();
  ExactTails tails;
  for (std::size_t first = 0; first + 1 < n;) {
    // Step 1: the profiles a of this block, and where each one's pairs
    // begin in it.
    std::vector<std::size_t> begin{0};
    std::size_t last = first;
    while (last + 1 < n && begin.back() < kBlockPairs) {
      begin.push_back(begin.back() + (n - 1 - last));
      ++last;
    }
    // Step 2: the profile metrics and the tests' counts of every pair, a
    // profile's pairs at a time on every core.
    std::vector<ComparePair> block(begin.back());
    std::vector<TwoSampleCounts> counts(with_tests ? block.size() : 0);
    parallel_for(last - first, [&](std::size_t k) {
      const std::size_t i = first + k;
      const auto ii = static_cast<Eigen::Index>(i);
      for (std::size_t j = i + 1, at = begin[k]; j < n; ++j, ++at) {
        const auto jj = static_cast<Eigen::Index>(j);
        block[at] = {i,
                     j,
                     m.similarity(ii, jj),
                     m.likeness(ii, jj),
                     m.r2(ii, jj),
                     set.window_mass[i],
                     set.window_mass[j],
                     std::nullopt,
                     std::nullopt};
        if (with_tests && sorted.present[i] && sorted.present[j]) {
          counts[at] = two_sample_counts(sorted.values[i], sorted.values[j]);
          block[at].wasserstein =
              wasserstein(sorted.values[i], sorted.values[j]);
        }
      }
    });
    // Step 3: the exact p-values this block needs and the cache lacks,
    // then every pair's tests.
    if (with_tests) {
      tails.add(counts);
      parallel_for(last - first, [&](std::size_t k) {
        for (std::size_t at = begin[k]; at < begin[k + 1]; ++at) {
          ComparePair& p = block[at];
          if (sorted.present[p.a] && sorted.present[p.b])
            p.tests = tails.result(counts[at]);
        }
      });
    }
    sink(block);
    first = last;
  }
  return with_tests;
}

CompareResult compare(const ProfileSet& set, const ProfileSamples& samples,
                      std::optional<Metric> matrix) {
  CompareResult result;
  result.names = set.names;
  result.with_tests = samples.any();
  if (matrix) {
    result.matrix_metric = matrix;
    result.matrix = metric_matrix(set, samples, *matrix);
  } else {
    result.pairs.reserve(set.size() * (set.size() - 1) / 2);
    compare_pairs(set, samples, [&](const std::vector<ComparePair>& block) {
      result.pairs.insert(result.pairs.end(), block.begin(), block.end());
    });
  }
  return result;
}

CompareResult compare(CompareRequest request) {
  refuse_fewer_than_two("compare", request);
  ProfileSet set = profile_set_of(request);
  ProfileSamples samples = samples_of(request, set);
  keep_only_densities(set);
  CompareResult result = compare(set, samples, request.matrix);
  result.notes = std::move(request.notes);
  return result;
}

}  // namespace statistics
