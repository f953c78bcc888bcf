// How a fuzz target tells a property that does not hold: what failed and
// the text it failed on, then an abort, which libFuzzer keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz_support {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "property failed: %s: %.*s\n", what,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace fuzz_support
