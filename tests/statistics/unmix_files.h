// The profiles the unmix and endmembers command tests run on: sources
// A = {1, 2} and B = {3, 4}, the sink S = {1, 3, 4}, and T (S's grains) on
// another grid, each profiled by pdprofile beside its sample.
#pragma once

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "shell_run.h"

namespace unmix_test {

inline void make_profiles(const test_support::ScratchFolder& folder) {
  folder.write("A", "1 0.1\n2 0.1\n");
  folder.write("B", "3 0.1\n4 0.1\n");
  folder.write("S", "1 0.1\n3 0.1\n4 0.1\n");
  folder.write("T", "1 0.1\n3 0.1\n4 0.1\n");
  test_support::RunResult r = stats_test::shell(
      folder,
      "printf 'A\\n0\\n20\\nB\\n0\\n20\\nS\\n0\\n20\\nT\\n0\\n30\\n"
      "stop\\n' | \"$PDPROFILE\" >/dev/null");
  ASSERT_EQ(r.status, 0) << r.err;
}

}  // namespace unmix_test
