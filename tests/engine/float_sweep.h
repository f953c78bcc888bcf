// A sweep over every stride-th of the 2^32 float bit patterns
// (PDPROFILE_SWEEP_STRIDE), spread over up to 8 threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "sweep_stride.h"

namespace test_sweep {

struct Outcome {
  uint64_t failures = 0;
  uint32_t first = 0;  // bits of the first failing input of some thread
};

// ok(bits) for each input swept; what failed.
template <class Check>
Outcome sweep_floats(Check ok) {
  const uint64_t stride = test_support::sweep_stride();
  const unsigned threads =
      std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<Outcome> outcomes(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (uint64_t i = t * stride; i < (uint64_t{1} << 32);
           i += threads * stride) {
        if (!ok(static_cast<uint32_t>(i)) && outcomes[t].failures++ == 0) {
          outcomes[t].first = static_cast<uint32_t>(i);
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  Outcome all;
  for (const Outcome& o : outcomes) {
    if (o.failures > 0 && all.failures == 0) all.first = o.first;
    all.failures += o.failures;
  }
  return all;
}

}  // namespace test_sweep
