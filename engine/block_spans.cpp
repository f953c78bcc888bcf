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

// The same from a guess: the grid is close to even, so the place is
// usually the guess or next to it. Each step keeps the answer exact (the
// values before it are before v, those from it on are not); a guess that
// is further off falls back to the halving search.
template <bool Above = false>
size_t first_past_from(const float* values, size_t n, double v, double guess) {
  auto before = [v](float value) { return Above ? value <= v : value < v; };
  size_t i = guess <= 0.0                      ? 0
             : guess >= static_cast<double>(n) ? n
                                               : static_cast<size_t>(guess);
  for (int step = 0; step < 3; ++step) {
    if (i > 0 && !before(values[i - 1])) {
      --i;
    } else if (i < n && before(values[i])) {
      ++i;
    } else {
      return i;
    }
  }
  return first_past<Above>(values, n, v);
}

constexpr size_t kPairsPerSlice = size_t{1} << 14;

}  // namespace

// Step 1, on every thread, a slice of pairs at a time: each pair's span,
// the slice's pairs without a window, and the thread's tally of how the
// number of pairs changes from one block to the next. Step 2: the slices'
// lists joined in file order, the threads' tallies added up.
BlockSpans spans_of(const std::vector<float>& grid, const PairView& pairs,
                    unsigned spare_cpus) {
  size_t blocks = grid.size() / kRowsPerBlock;
  std::vector<float> block_low(blocks);
  std::vector<float> block_high(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    block_low[b] = grid[b * kRowsPerBlock];
    block_high[b] = grid[(b + 1) * kRowsPerBlock - 1];
  }
  // Where a window's edge falls among the blocks, were they evenly spaced.
  double low_start = blocks ? block_low[0] : 0.0;
  double high_start = blocks ? block_high[0] : 0.0;
  double spread = blocks > 1 ? static_cast<double>(block_low[blocks - 1]) -
                                   static_cast<double>(block_low[0])
                             : 0.0;
  double per_block =
      spread > 0.0 ? static_cast<double>(blocks - 1) / spread : 0.0;
  BlockSpans s;
  // Left unset: each slice writes its own, on the thread that reads them
  // first.
  s.first.reset(new uint32_t[pairs.n]);
  s.end.reset(new uint32_t[pairs.n]);
  size_t slices = (pairs.n + kPairsPerSlice - 1) / kPairsPerSlice;
  std::vector<std::vector<uint32_t>> unwindowed(slices);
  size_t threads = threads_for(pairs.n * 64, slices, spare_cpus);
  std::vector<std::vector<int64_t>> changes(threads);
  std::atomic<size_t> next_thread{0};
  std::atomic<size_t> next_slice{0};
  run_on_threads(threads, [&] {
    std::vector<int64_t>& change = changes[next_thread.fetch_add(1)];
    change.assign(blocks + 1, 0);
    for (size_t slice = next_slice.fetch_add(1); slice < slices;
         slice = next_slice.fetch_add(1)) {
      size_t last = std::min(pairs.n, (slice + 1) * kPairsPerSlice);
      for (size_t j = slice * kPairsPerSlice; j < last; ++j) {
        size_t first = 0;
        size_t end = blocks;
        if (has_window(pairs.mu[j], pairs.s2[j])) {
          PairWindow w = window_of(pairs.mu[j], pairs.s2[j]);
          // A block is left out only when all its rows lie beyond one edge:
          // its last row below the window, or its first row above it.
          first = first_past_from(block_high.data(), blocks, w.lo,
                                  (w.lo - high_start) * per_block);
          end = std::max(first, first_past_from<true>(
                                    block_low.data(), blocks, w.hi,
                                    (w.hi - low_start) * per_block + 1.0));
        } else {
          unwindowed[slice].push_back(static_cast<uint32_t>(j));
        }
        s.first[j] = static_cast<uint32_t>(first);
        s.end[j] = static_cast<uint32_t>(end);
        ++change[first];
        --change[end];
      }
    }
  });
  for (const std::vector<uint32_t>& list : unwindowed)
    s.unwindowed.insert(s.unwindowed.end(), list.begin(), list.end());
  std::vector<size_t> meeting(blocks);
  int64_t count = 0;
  for (size_t b = 0; b < blocks; ++b) {
    // A thread that could not be started tallied nothing.
    for (const std::vector<int64_t>& change : changes)
      count += change.empty() ? 0 : change[b];
    meeting[b] = static_cast<size_t>(count);
    s.block_rows += meeting[b] * kRowsPerBlock;
  }
  s.heaviest_first.resize(blocks);
  for (size_t b = 0; b < blocks; ++b)
    s.heaviest_first[b] = static_cast<uint32_t>(b);
  std::stable_sort(
      s.heaviest_first.begin(), s.heaviest_first.end(),
      [&](uint32_t a, uint32_t b) { return meeting[a] > meeting[b]; });
  return s;
}

}  // namespace engine
