// What the unmixing tests share: samples in memory, and a run's request
// cut down to one of its sinks.
#pragma once

#include <string>
#include <vector>

#include "samples/named_inputs.h"
#include "statistics/unmix.h"

namespace unmix_test {

inline samples::NamedSample sample(const std::string& name,
                                   const std::vector<float>& values) {
  samples::NamedSample s;
  s.name = s.label = name;
  s.pairs.value = values;
  s.pairs.error.assign(values.size(), 1.0f);
  s.pairs.line.assign(values.size(), 1);
  return s;
}

// The request with its sink `s` alone.
inline statistics::UnmixRequest one_sink(const statistics::UnmixRequest& all,
                                         std::size_t s) {
  statistics::UnmixRequest one = all;
  one.sinks = {all.sinks[s]};
  one.sink_samples = {all.sink_samples[s]};
  return one;
}

}  // namespace unmix_test
