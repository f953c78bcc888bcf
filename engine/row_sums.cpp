// The row sums with each pair left out of the blocks of rows where its
// kernel is certainly an exact zero. A sweep over the blocks keeps the set
// of pairs whose window meets the block; each block sums that set in file
// order with the exact kernel, so every row gets the bits of the full sum.
#include "row_sums.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

#include "active_pairs.h"
#include "block_spans.h"
#include "row_blocks.h"

namespace engine {

namespace {

// Windows are laid on a grid that is finite and never decreases: every walk
// of more than one row rises.
bool finite_and_ordered(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i]) || (i > 0 && x[i] < x[i - 1])) return false;
  }
  return true;
}

// Where the pairs meet the blocks: each pair's span, and the pairs grouped
// by the block their span starts at and the block it ends before.
struct BlockLayout {
  BlockSpans spans;
  Buckets starting, ending;
};

// The pairs of one block, gathered in file order for the kernel, with the
// places of those that have no window.
struct BlockPairs {
  PairColumns columns;
  std::vector<size_t> unwindowed;
};

// One thread's share of the blocks: runs of blocks, each swept in order
// with the set of pairs whose windows meet the block.
class BlockSweep {
 public:
  BlockSweep(const BlockLayout& layout, const PairView& pairs,
             const KernelPlan& plan, const float* grid, float* out)
      : layout_(layout),
        pairs_(pairs),
        plan_(plan),
        grid_(grid),
        out_(out),
        active_(pairs.n) {}

  void sum_run(const BlockRun& run) {
    start_run(run.begin);
    for (size_t b = run.begin; b < run.end; ++b) {
      enter_block(b);
      gather_block();
      sum_block(b);
    }
  }

 private:
  // Step 1: the pairs that started before the run and reach into it.
  void start_run(size_t begin) {
    const Buckets& starting = layout_.starting;
    active_.clear();
    for (uint32_t k = 0; k < starting.start[begin]; ++k) {
      uint32_t j = starting.pair[k];
      if (layout_.spans.end[j] > begin) active_.add(j);
    }
  }

  // Step 2: the pairs whose span starts at block b come in, those whose
  // span ends there go.
  void enter_block(size_t b) {
    const Buckets& starting = layout_.starting;
    const Buckets& ending = layout_.ending;
    for (uint32_t k = starting.start[b]; k < starting.start[b + 1]; ++k) {
      active_.add(starting.pair[k]);
    }
    for (uint32_t k = ending.start[b]; k < ending.start[b + 1]; ++k) {
      active_.remove(ending.pair[k]);
    }
  }

  // Step 3: the block's pairs copied out in file order.
  void gather_block() {
    block_.columns.resize(active_.size());
    block_.unwindowed.clear();
    size_t k = 0;
    active_.for_each([&](size_t j) {
      if (!layout_.spans.windowed[j]) block_.unwindowed.push_back(k);
      block_.columns.set(k++, pairs_, j);
    });
  }

  // Step 4: the block's sums in file order: runs of windowed pairs on their
  // own kernel, each pair without a window on the kernel that takes any pair.
  void sum_block(size_t b) {
    const float* x = grid_ + b * rows_per_block;
    float* sums = out_ + b * rows_per_block;
    const PairColumns& columns = block_.columns;
    size_t from = 0;
    for (size_t at : block_.unwindowed) {
      if (at > from)
        plan_.windowed(x, sums, rows_per_block, columns.view(from, at));
      plan_.any_pair(x, sums, rows_per_block, columns.view(at, at + 1));
      from = at + 1;
    }
    if (from < columns.size()) {
      plan_.windowed(x, sums, rows_per_block,
                     columns.view(from, columns.size()));
    }
  }

  const BlockLayout& layout_;
  const PairView& pairs_;
  const KernelPlan& plan_;
  const float* grid_;
  float* out_;
  ActivePairs active_;
  BlockPairs block_;
};

}  // namespace

void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairView& pairs, const KernelPlan& plan,
                      unsigned spare_cpus) {
  if (!finite_and_ordered(x) || pairs.n >= UINT32_MAX ||
      !plan.zero_terms_skippable) {
    compute_row_sums_full(x, sums, pairs, plan, spare_cpus);
    return;
  }
  std::vector<float> grid = padded_grid(x);
  std::vector<float> out(sums);
  out.resize(grid.size(), 0.0f);
  size_t blocks = grid.size() / rows_per_block;
  BlockLayout layout;
  layout.spans = spans_of(grid, pairs, spare_cpus);
  layout.starting = bucket_by(layout.spans.first, layout.spans.taken, blocks);
  layout.ending = bucket_by(layout.spans.end, layout.spans.taken, blocks);

  size_t threads = threads_for(layout.spans.block_rows, blocks, spare_cpus);
  std::vector<BlockRun> runs =
      cut_runs(layout.starting, layout.ending, blocks,
               layout.spans.block_rows / rows_per_block, threads);
  std::atomic<size_t> next_run{0};
  run_on_threads(threads, [&] {
    BlockSweep sweep(layout, pairs, plan, grid.data(), out.data());
    for (size_t run = next_run.fetch_add(1); run < runs.size();
         run = next_run.fetch_add(1)) {
      sweep.sum_run(runs[run]);
    }
  });
  out.resize(x.size());
  sums = std::move(out);
}

void compute_row_sums_full(const std::vector<float>& x,
                           std::vector<float>& sums, const PairView& pairs,
                           const KernelPlan& plan, unsigned spare_cpus) {
  std::vector<float> grid = padded_grid(x);
  std::vector<float> out(sums);
  out.resize(grid.size(), 0.0f);
  size_t blocks = grid.size() / rows_per_block;
  std::atomic<size_t> next_block{0};
  run_on_threads(threads_for(x.size() * pairs.n, blocks, spare_cpus), [&] {
    for (size_t b = next_block.fetch_add(1); b < blocks;
         b = next_block.fetch_add(1)) {
      size_t first = b * rows_per_block;
      plan.any_pair(grid.data() + first, out.data() + first, rows_per_block,
                    pairs);
    }
  });
  out.resize(x.size());
  sums = std::move(out);
}

}  // namespace engine
