// The row sums with each pair left out of the blocks of rows where its
// kernel is certainly an exact zero. Each block lists, by one pass over the
// pairs' spans, the pairs whose window meets it, and sums them in file order
// with the exact kernel, so every row gets the bits of the full sum. The
// blocks need nothing from each other: the threads take them one at a time.
#include "row_sums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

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

// One thread's share of the blocks, a block at a time: the list, in file
// order, of the pairs whose windows meet the block, then its sums.
class BlockSweep {
 public:
  BlockSweep(const BlockSpans& spans, const PairView& pairs,
             const KernelPlan& plan, const float* grid, float* out)
      : spans_(spans), pairs_(pairs), plan_(plan), grid_(grid), out_(out) {}

  void sum(size_t b) {
    list_block(b);
    sum_block(b);
  }

 private:
  // Step 1: the block's pairs, and the places among them of the pairs that
  // have no window (which meet every block).
  void list_block(size_t b) {
    // Left unset: the scan writes each position before it is read.
    if (!list_) list_.reset(new uint32_t[pairs_.n + kSpanningSlack]);
    count_ = plan_.spanning(spans_.first.get(), spans_.end.get(), pairs_.n,
                            static_cast<uint32_t>(b), list_.get());
    unwindowed_.clear();
    const uint32_t* from = list_.get();
    const uint32_t* to = list_.get() + count_;
    for (uint32_t j : spans_.unwindowed) {
      // Each is in the list; where they are many, the next is next in it.
      if (from == to || *from != j) from = std::lower_bound(from, to, j);
      unwindowed_.push_back(static_cast<size_t>(from - list_.get()));
      ++from;
    }
  }

  // Step 2: the block's sums in file order: runs of windowed pairs on their
  // own kernel, each pair without a window on the kernel that takes any pair.
  void sum_block(size_t b) {
    const float* x = grid_ + b * kRowsPerBlock;
    float* sums = out_ + b * kRowsPerBlock;
    auto pick = [&](size_t from, size_t to) {
      return pairs_.picked(list_.get() + from, to - from);
    };
    size_t from = 0;
    for (size_t at : unwindowed_) {
      if (at > from) plan_.windowed(x, sums, kRowsPerBlock, pick(from, at));
      plan_.any_pair(x, sums, kRowsPerBlock, pick(at, at + 1));
      from = at + 1;
    }
    if (from < count_)
      plan_.windowed(x, sums, kRowsPerBlock, pick(from, count_));
  }

  const BlockSpans& spans_;
  const PairView& pairs_;
  const KernelPlan& plan_;
  const float* grid_;
  float* out_;
  std::unique_ptr<uint32_t[]> list_;
  size_t count_ = 0;
  std::vector<size_t> unwindowed_;
};

// The sums go on over the grid padded to whole blocks: sum_rows adds to
// out, one sum per row of the padded grid, and the padding's rows are
// dropped after.
template <class SumRows>
void on_padded_grid(const std::vector<float>& x, std::vector<float>& sums,
                    SumRows sum_rows) {
  std::vector<float> grid = padded_grid(x);
  std::vector<float> out(sums);
  out.resize(grid.size(), 0.0f);
  sum_rows(grid, out.data());
  out.resize(x.size());
  sums = std::move(out);
}

}  // namespace

void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairView& pairs, const KernelPlan& plan,
                      unsigned spare_cpus) {
  if (!finite_and_ordered(x) || pairs.n >= UINT32_MAX ||
      !plan.zero_terms_skippable) {
    compute_row_sums_full(x, sums, pairs, plan, spare_cpus);
    return;
  }
  on_padded_grid(x, sums, [&](const std::vector<float>& grid, float* out) {
    size_t blocks = grid.size() / kRowsPerBlock;
    BlockSpans spans = spans_of(grid, pairs, spare_cpus);
    size_t threads = threads_for(spans.block_rows, blocks, spare_cpus);
    std::atomic<size_t> next_block{0};
    run_on_threads(threads, [&] {
      BlockSweep sweep(spans, pairs, plan, grid.data(), out);
      for (size_t k = next_block.fetch_add(1); k < blocks;
           k = next_block.fetch_add(1)) {
        sweep.sum(spans.heaviest_first[k]);
      }
    });
  });
}

void compute_row_sums_full(const std::vector<float>& x,
                           std::vector<float>& sums, const PairView& pairs,
                           const KernelPlan& plan, unsigned spare_cpus) {
  on_padded_grid(x, sums, [&](const std::vector<float>& grid, float* out) {
    size_t blocks = grid.size() / kRowsPerBlock;
    std::atomic<size_t> next_block{0};
    run_on_threads(threads_for(x.size() * pairs.n, blocks, spare_cpus), [&] {
      for (size_t b = next_block.fetch_add(1); b < blocks;
           b = next_block.fetch_add(1)) {
        size_t first = b * kRowsPerBlock;
        plan.any_pair(grid.data() + first, out + first, kRowsPerBlock, pairs);
      }
    });
  });
}

}  // namespace engine
