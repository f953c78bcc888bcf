// The floating-point environment of a statement: rounding to nearest, every
// exception masked, doubles rounded to 53 bits; the caller's settings and
// exception flags come back when the statement ends.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace runtime {

#if defined(__x86_64__)
// Doubles are computed in SSE registers only, so MXCSR is the whole
// environment the statements touch: rounding, masks and flags.
struct SavedFpEnv {
  uint32_t mxcsr = 0;
};

// Round to nearest, all exceptions masked, no flags, no flush to zero.
inline constexpr uint32_t kStatementMxcsr = 0x1F80;

inline SavedFpEnv enter_statement_fp_env() {
  SavedFpEnv saved{_mm_getcsr()};
  if (saved.mxcsr != kStatementMxcsr) _mm_setcsr(kStatementMxcsr);
  return saved;
}

// Set without a look first: reading MXCSR goes through memory and costs
// more than setting it, and almost every statement raises the inexact flag.
inline void leave_statement_fp_env(const SavedFpEnv& saved) {
  _mm_setcsr(saved.mxcsr);
}
#else
struct SavedFpEnv {
  std::fenv_t env{};
};

inline SavedFpEnv enter_statement_fp_env() {
  SavedFpEnv saved;
  std::fegetenv(&saved.env);
  std::fesetenv(FE_DFL_ENV);
  return saved;
}

inline void leave_statement_fp_env(const SavedFpEnv& saved) {
  std::fesetenv(&saved.env);
}
#endif

}  // namespace runtime
