// pool: the grains of several samples as one sample, as a study treats a
// group of samples, each grain named after the sample it came from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "samples/named_inputs.h"

namespace statistics {

struct PoolRequest {
  // In the order pooled; each one's name goes before its grains' names.
  std::vector<samples::NamedSample> samples;
  std::string name;  // the pooled sample's
};

// What one sample gave: its name and label, its pairs and those with a
// grain's name.
struct PoolRow {
  std::string sample;
  std::string label;
  std::size_t pairs = 0;
  std::size_t named = 0;
};

struct PoolResult {
  // Every grain in order, named SAMPLE:NAME, or SAMPLE:LINE where it has no
  // name; its lines those of its file (one pair a line).
  samples::NamedSample pooled;
  // The pooled sample's file, which pdprofile reads back as these floats.
  std::string file_text;
  std::vector<PoolRow> rows;
};

// Throws suite::Error where the samples hold no pair, or one is values
// alone.
PoolResult pool_samples(const PoolRequest& request);

}  // namespace statistics
