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

Buckets bucket_by(const std::vector<uint32_t>& block_of, const std::vector<bool>& taken,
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

// For each pair, the blocks [first, end) whose rows meet its window.
struct BlockSpans {
  std::vector<uint32_t> first, end;
  std::vector<bool> taken;  // first < end
  size_t block_rows = 0;    // rows evaluated, over all pairs
};

BlockSpans spans_of(const std::vector<float>& grid, const PairArrays& pairs) {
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
  for (size_t j = 0; j < pairs.n; ++j) {
    size_t first = 0;
    size_t end = blocks;
    if (has_window(pairs.mu[j], pairs.s2[j])) {
      PairWindow w = window_of(pairs.mu[j], pairs.s2[j]);
      // A block is left out only when all its rows lie beyond one edge.
      first = static_cast<size_t>(
          std::lower_bound(block_high.begin(), block_high.end(), w.lo,
                           [](float x, double lo) { return x < lo; }) -
          block_high.begin());
      end = static_cast<size_t>(
          std::upper_bound(block_low.begin(), block_low.end(), w.hi,
                           [](double hi, float x) { return hi < x; }) -
          block_low.begin());
    }
    s.first[j] = static_cast<uint32_t>(first);
    s.end[j] = static_cast<uint32_t>(std::max(first, end));
    s.taken[j] = first < end;
    if (first < end) s.block_rows += (end - first) * rows_per_block;
  }
  return s;
}

// The pairs of one block, gathered in file order for the kernel.
struct BlockPairs {
  std::vector<float> mu, sigma, s2;
  void gather(const ActivePairs& active, const PairArrays& pairs) {
    mu.clear();
    sigma.clear();
    s2.clear();
    active.for_each([&](size_t j) {
      mu.push_back(pairs.mu[j]);
      sigma.push_back(pairs.sigma[j]);
      s2.push_back(pairs.s2[j]);
    });
  }
  PairArrays arrays() const { return {mu.data(), sigma.data(), s2.data(), mu.size()}; }
};

// Blocks a thread sweeps at a time: enough for the load to even out over
// the threads, few enough that setting up each run of blocks stays cheap.
constexpr size_t runs_per_thread = 4;

}  // namespace

void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairArrays& pairs, KernelPath path) {
  if (!finite_and_ordered(x) || pairs.n >= UINT32_MAX) {
    compute_row_sums_full(x, sums, pairs, path);
    return;
  }
  std::vector<float> grid = padded_grid(x);
  std::vector<float> out(sums);
  out.resize(grid.size(), 0.0f);
  size_t blocks = grid.size() / rows_per_block;
  BlockSpans spans = spans_of(grid, pairs);
  Buckets starting = bucket_by(spans.first, spans.taken, blocks);
  Buckets ending = bucket_by(spans.end, spans.taken, blocks);
  RowSumsFn fn = row_sums_function(path);

  size_t threads = threads_for(spans.block_rows, blocks);
  size_t run_blocks = std::max<size_t>(blocks / (threads * runs_per_thread), 1);
  size_t runs = (blocks + run_blocks - 1) / run_blocks;
  std::atomic<size_t> next_run{0};
  run_on_threads(threads, [&] {
    ActivePairs active(pairs.n);
    BlockPairs block_pairs;
    for (;;) {
      size_t run = next_run.fetch_add(1);
      if (run >= runs) return;
      size_t begin = run * run_blocks;
      size_t end = std::min(begin + run_blocks, blocks);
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
        block_pairs.gather(active, pairs);
        if (block_pairs.mu.empty()) continue;
        size_t row = b * rows_per_block;
        fn(grid.data() + row, out.data() + row, rows_per_block, block_pairs.arrays());
      }
    }
  });
  out.resize(x.size());
  sums = std::move(out);
}

}  // namespace app
