// pool: the grains of several samples as one sample, as a study treats a
// group of samples, each grain still named after where it came from.
#include <utility>

#include "samples/sample_diagnosis.h"
#include "samples/table_import.h"
#include "statistics/pool.h"
#include "suite/error.h"

namespace statistics {

namespace {

// Between a sample's name and its grain's in the pooled sample.
constexpr char kPrefixEnd = ':';

}  // namespace

PoolResult pool_samples(const PoolRequest& request) {
  // Every sample, in the order given, its grains in its order, each named
  // SAMPLE:NAME, or SAMPLE:LINE where it has no name.
  samples::TableSample group;
  group.name = request.name;
  PoolResult out;
  for (const samples::NamedSample& sample : request.samples) {
    const samples::SamplePairs& pairs = sample.pairs;
    if (pairs.values_only) {
      throw suite::Error(sample.label + " is " + samples::values_only_why() +
                         "; this command needs its errors");
    }
    std::size_t named = 0;
    for (std::size_t i = 0; i < pairs.value.size(); ++i) {
      group.value.push_back(pairs.value[i]);
      group.error.push_back(pairs.error[i]);
      std::string_view label = pairs.label_of(i);
      named += label.empty() ? 0 : 1;
      // A sample made in memory without lines has one pair a line.
      int64_t line =
          i < pairs.line.size() ? pairs.line[i] : static_cast<int64_t>(i) + 1;
      group.add_grain(
          sample.name + kPrefixEnd +
          (label.empty() ? std::to_string(line) : std::string(label)));
    }
    out.rows.push_back({sample.name, sample.label, pairs.value.size(), named});
  }
  if (group.value.empty())
    throw suite::Error("the samples hold no pairs to pool");
  out.file_text = samples::sample_file_text(group);

  samples::NamedSample& pooled = out.pooled;
  pooled.name = request.name;
  pooled.label = request.name;
  for (std::size_t i = 0; i < group.grain_end.size(); ++i) {
    pooled.pairs.label.emplace_back(group.grain(i));
    pooled.pairs.line.push_back(static_cast<int64_t>(i) + 1);
  }
  pooled.pairs.value = std::move(group.value);
  pooled.pairs.error = std::move(group.error);
  return out;
}

}  // namespace statistics
