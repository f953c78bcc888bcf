// Every float through the one-pass profile text, against the record
// interface's text of its row: the floats in runs of consecutive bit
// patterns, each run the rows of one profile (a third of the floats in
// each column, the x column from the run's grid texts), spread over up to
// 8 threads. PDPROFILE_SWEEP_STRIDE keeps one run in every stride.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/profile_text.h"
#include "sweep_stride.h"

namespace {

constexpr uint64_t kRunRows = 4096;
constexpr uint64_t kRunFloats = 3 * kRunRows;
constexpr uint64_t kFloats = uint64_t{1} << 32;

// The first row of the run from bit pattern `first` whose text differs, or
// -1; a run past the last pattern wraps round to the first ones.
long check_run(uint64_t first) {
  std::vector<engine::ProfileRow> rows(kRunRows);
  std::vector<float> x(kRunRows);
  for (uint64_t i = 0; i < kRunRows; ++i) {
    auto at = [&](uint64_t k) {
      return std::bit_cast<float>(static_cast<uint32_t>(first + 3 * i + k));
    };
    // Each float in turn in each column, from one run to the next.
    const uint64_t turn = first / kRunFloats % 3;
    rows[i] = {at(turn), at((turn + 1) % 3), at((turn + 2) % 3)};
    x[i] = rows[i].x;
  }
  const samples::GridText grid = samples::grid_text(x);
  const std::string made = samples::profile_text(rows, '\n', &grid);
  size_t at = 0;
  for (uint64_t i = 0; i < kRunRows; ++i) {
    const std::string record = samples::profile_row_text(rows[i]) + '\n';
    if (made.compare(at, record.size(), record) != 0) {
      return static_cast<long>(i);
    }
    at += record.size();
  }
  return at == made.size() ? -1 : static_cast<long>(kRunRows);
}

TEST(ProfileTextExhaustive, EveryFloatIsTheRecordInterfacesText) {
  const uint64_t stride = test_support::sweep_stride();
  const uint64_t runs = (kFloats + kRunFloats - 1) / kRunFloats;
  const unsigned threads =
      std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<uint64_t> failures(threads, 0);
  std::vector<std::string> first(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (uint64_t run = t * stride; run < runs; run += threads * stride) {
        const long row = check_run(run * kRunFloats);
        if (row >= 0 && failures[t]++ == 0) {
          char where[64];
          std::snprintf(where, sizeof where, "run from %08llx, row %ld",
                        static_cast<unsigned long long>(run * kRunFloats), row);
          first[t] = where;
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (unsigned t = 0; t < threads; ++t) {
    EXPECT_EQ(failures[t], 0u) << first[t];
  }
}

}  // namespace
