#include "block_spans.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "pair_windows.h"
#include "row_blocks.h"

namespace engine {

namespace {

// The first of n ascending values that is not below v, or with Above the
// first that is above it (n if none), in steps that need no branch.
template <bool Above = false>
size_t first_past(const float* values, size_t n, double v) {
  auto before = [v](float value) { return Above ? value <= v : value < v; };
  if (n == 0) return 0;
  const float* base = values;
  for (size_t len = n; len > 1;) {
    size_t half = len / 2;
    base = before(base[half - 1]) ? base + half : base;
    len -= half;
  }
  return static_cast<size_t>(base - values) + (before(*base) ? 1 : 0);
}

constexpr size_t pairs_per_slice = size_t{1} << 14;

// Runs of blocks a thread sweeps at a time, cut to about equal numbers of
// evaluations: enough runs for the load to even out over the threads, few
// enough that setting up each run stays cheap.
constexpr size_t runs_per_thread = 4;

}  // namespace

Buckets bucket_by(const std::vector<uint32_t>& block_of,
                  const std::vector<uint8_t>& taken, size_t blocks) {
  Buckets b;
  b.start.assign(blocks + 2, 0);
  for (size_t j = 0; j < block_of.size(); ++j) {
    if (taken[j]) ++b.start[block_of[j] + 1];
  }
  for (size_t k = 1; k < b.start.size(); ++k) b.start[k] += b.start[k - 1];
  b.pair.resize(b.start.back());
  std::vector<uint32_t> next(b.start.begin(), b.start.end() - 1);
  for (size_t j = 0; j < block_of.size(); ++j) {
    if (taken[j]) b.pair[next[block_of[j]]++] = static_cast<uint32_t>(j);
  }
  return b;
}

BlockSpans spans_of(const std::vector<float>& grid, const PairView& pairs,
                    unsigned spare_cpus) {
  size_t blocks = grid.size() / rows_per_block;
  std::vector<float> block_low(blocks);
  std::vector<float> block_high(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    block_low[b] = grid[b * rows_per_block];
    block_high[b] = grid[(b + 1) * rows_per_block - 1];
  }
  BlockSpans s;
  s.first.resize(pairs.n);
  s.end.resize(pairs.n);
  s.taken.resize(pairs.n);
  s.windowed.resize(pairs.n);
  size_t slices = (pairs.n + pairs_per_slice - 1) / pairs_per_slice;
  std::atomic<size_t> next_slice{0};
  std::atomic<size_t> block_rows{0};
  run_on_threads(threads_for(pairs.n * 64, slices, spare_cpus), [&] {
    size_t rows = 0;
    for (;;) {
      size_t slice = next_slice.fetch_add(1);
      if (slice >= slices) break;
      size_t last = std::min(pairs.n, (slice + 1) * pairs_per_slice);
      for (size_t j = slice * pairs_per_slice; j < last; ++j) {
        size_t first = 0;
        size_t end = blocks;
        s.windowed[j] = has_window(pairs.mu[j], pairs.s2[j]);
        if (s.windowed[j]) {
          PairWindow w = window_of(pairs.mu[j], pairs.s2[j]);
          // A block is left out only when all its rows lie beyond one edge:
          // its last row below the window, or its first row above it.
          first = first_past(block_high.data(), blocks, w.lo);
          end = first_past<true>(block_low.data(), blocks, w.hi);
        }
        s.first[j] = static_cast<uint32_t>(first);
        s.end[j] = static_cast<uint32_t>(std::max(first, end));
        s.taken[j] = first < end;
        if (first < end) rows += (end - first) * rows_per_block;
      }
    }
    block_rows += rows;
  });
  s.block_rows = block_rows;
  return s;
}

std::vector<BlockRun> cut_runs(const Buckets& starting, const Buckets& ending,
                               size_t blocks, size_t total, size_t threads) {
  size_t target = std::max<size_t>(total / (threads * runs_per_thread), 1);
  std::vector<BlockRun> runs;
  size_t active = 0;
  BlockRun run{0, 0, 0};
  for (size_t b = 0; b < blocks; ++b) {
    active += starting.start[b + 1] - starting.start[b];
    active -= ending.start[b + 1] - ending.start[b];
    run.pairs += active;
    run.end = b + 1;
    if (run.pairs >= target || b + 1 == blocks) {
      runs.push_back(run);
      run = {b + 1, b + 1, 0};
    }
  }
  std::stable_sort(
      runs.begin(), runs.end(),
      [](const BlockRun& a, const BlockRun& b) { return a.pairs > b.pairs; });
  return runs;
}

}  // namespace engine
