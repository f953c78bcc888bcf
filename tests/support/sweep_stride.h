// Sweeps over every input of a 32-bit domain test every stride-th input:
// all of them by default, a sample of them where a slower build (the
// sanitizers) cannot afford the whole domain.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace test_support {

// PDPROFILE_SWEEP_STRIDE, a whole number of at least 1; 1 when unset. A value
// that is not one fails the sweep rather than quietly testing every input.
inline uint64_t sweep_stride() {
  const char* text = std::getenv("PDPROFILE_SWEEP_STRIDE");
  if (text == nullptr || *text == '\0') return 1;
  char* end = nullptr;
  const unsigned long long stride = std::strtoull(text, &end, 10);
  if (*end != '\0' || stride == 0 || text[0] == '-') {
    throw std::invalid_argument(
        std::string("PDPROFILE_SWEEP_STRIDE is not a whole number above 0: ") +
        text);
  }
  return stride;
}

// How many of `domain` inputs a sweep with this stride tests: inputs 0,
// stride, 2 * stride, ... below domain.
inline uint64_t sweep_count(uint64_t domain, uint64_t stride) {
  return (domain + stride - 1) / stride;
}

}  // namespace test_support
