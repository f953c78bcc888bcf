// The row sums with each pair left out of the blocks of rows where its
// kernel is certainly an exact zero. A sweep over the blocks keeps the set
// of pairs whose window meets the block; each block sums that set in file
// order with the exact kernel, so every row gets the bits of the full sum.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "active_pairs.h"
#include "pair_windows.h"
#include "row_blocks.h"
#include "row_sums.h"

namespace app {

namespace {

// Windows are laid on a grid that is finite and never decreases: every walk
// of more than one row rises.
bool finite_and_ordered(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || (i > 0 && x[i] < x[i - 1])) return false;
  }
  return true;
}

// Pair positions grouped by a block number, in file order within a group.
struct Buckets {
  std::vector<uint32_t> start;  // group b is pair[start[b]] .. pair[start[b + 1]]
  std::vector<uint32_t> pair;
};

Buckets bucket_by(const std::vector<uint32_t>& block_of, const std::vector<uint8_t>& taken,
                  size_t blocks) {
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

// The first of n ascending values that is not below v (n if none), in
// steps that need no branch.
size_t first_not_below(const float* values, size_t n, double v) {
  if (n == 0) return 0;
  const float* base = values;
  for (size_t len = n; len > 1;) {
    size_t half = len / 2;
    base = base[half - 1] < v ? base + half : base;
    len -= half;
  }
  return static_cast<size_t>(base - values) + (*base < v ? 1 : 0);
}

// For each pair, the blocks [first, end) whose rows meet its window.
struct BlockSpans {
  std::vector<uint32_t> first, end;
  std::vector<uint8_t> taken;  // first < end
  std::vector<uint8_t> windowed;
  size_t block_rows = 0;       // rows evaluated, over all pairs
};

constexpr size_t pairs_per_slice = size_t{1} << 14;

BlockSpans spans_of(const std::vector<float>& grid, const PairArrays& pairs,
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
          first = first_not_below(block_high.data(), blocks, w.lo);
          end = first_not_below(block_low.data(), blocks, std::nextafter(w.hi, INFINITY));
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

// The pairs of one block, gathered in file order for the kernel, with the
// places of those that have no window.
struct BlockPairs {
  std::vector<float> mu, sigma, s2;
  std::vector<size_t> unwindowed;
  void gather(const ActivePairs& active, const PairArrays& pairs,
              const std::vector<uint8_t>& windowed) {
    mu.clear();
    sigma.clear();
    s2.clear();
    unwindowed.clear();
    active.for_each([&](size_t j) {
      if (!windowed[j]) unwindowed.push_back(mu.size());
      mu.push_back(pairs.mu[j]);
      sigma.push_back(pairs.sigma[j]);
      s2.push_back(pairs.s2[j]);
    });
  }
  PairArrays arrays(size_t from, size_t to) const {
    return {mu.data() + from, sigma.data() + from, s2.data() + from, to - from};
  }
};

// One block's sums in file order: runs of windowed pairs on their own
// kernel, each pair without a window on the kernel that takes any pair.
void sum_block(const float* x, float* sums, const BlockPairs& block, RowSumsFns fns) {
  size_t from = 0;
  for (size_t at : block.unwindowed) {
    if (at > from) fns.windowed(x, sums, rows_per_block, block.arrays(from, at));
    fns.any_pair(x, sums, rows_per_block, block.arrays(at, at + 1));
    from = at + 1;
  }
  if (from < block.mu.size()) {
    fns.windowed(x, sums, rows_per_block, block.arrays(from, block.mu.size()));
  }
}

// Runs of blocks a thread sweeps at a time, cut to about equal numbers of
// evaluations: enough runs for the load to even out over the threads, few
// enough that setting up each run stays cheap.
constexpr size_t runs_per_thread = 8;

struct BlockRun {
  size_t begin, end;
  size_t pairs;  // summed over the run's blocks
};

// The runs, the heaviest first, so that the last ones to finish are short.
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
  std::stable_sort(runs.begin(), runs.end(),
                   [](const BlockRun& a, const BlockRun& b) { return a.pairs > b.pairs; });
  return runs;
}

}  // namespace

void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairArrays& pairs, KernelPath path, unsigned spare_cpus) {
  if (!finite_and_ordered(x) || pairs.n >= UINT32_MAX || !exponential_is_zero_below_bound()) {
    compute_row_sums_full(x, sums, pairs, path, spare_cpus);
    return;
  }
  std::vector<float> grid = padded_grid(x);
  std::vector<float> out(sums);
  out.resize(grid.size(), 0.0f);
  size_t blocks = grid.size() / rows_per_block;
  BlockSpans spans = spans_of(grid, pairs, spare_cpus);
  Buckets starting = bucket_by(spans.first, spans.taken, blocks);
  Buckets ending = bucket_by(spans.end, spans.taken, blocks);
  RowSumsFns fns = row_sums_functions(path);

  size_t threads = threads_for(spans.block_rows, blocks, spare_cpus);
  std::vector<BlockRun> runs =
      cut_runs(starting, ending, blocks, spans.block_rows / rows_per_block, threads);
  std::atomic<size_t> next_run{0};
  run_on_threads(threads, [&] {
    ActivePairs active(pairs.n);
    BlockPairs block_pairs;
    for (;;) {
      size_t run = next_run.fetch_add(1);
      if (run >= runs.size()) return;
      size_t begin = runs[run].begin;
      size_t end = runs[run].end;
      active.clear();
      // The pairs that started before the run and reach into it.
      for (uint32_t k = 0; k < starting.start[begin]; ++k) {
        uint32_t j = starting.pair[k];
        if (spans.end[j] > begin) active.add(j);
      }
      for (size_t b = begin; b < end; ++b) {
        for (uint32_t k = starting.start[b]; k < starting.start[b + 1]; ++k) {
          active.add(starting.pair[k]);
        }
        for (uint32_t k = ending.start[b]; k < ending.start[b + 1]; ++k) {
          active.remove(ending.pair[k]);
        }
        block_pairs.gather(active, pairs, spans.windowed);
        size_t row = b * rows_per_block;
        sum_block(grid.data() + row, out.data() + row, block_pairs, fns);
      }
    }
  });
  out.resize(x.size());
  sums = std::move(out);
}

}  // namespace app
