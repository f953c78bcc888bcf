// The row sums with each pair left out of the blocks of rows where its
// kernel is certainly an exact zero. A sweep over the blocks keeps the set
// of pairs whose window meets the block; each block sums that set in file
// order with the exact kernel, so every row gets the bits of the full sum.
#include "row_sums.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Where the pairs meet the blocks: each pair's span, and the pairs grouped
// by the block their span starts at and the block it ends before.
struct BlockLayout {
  BlockSpans spans;
  Buckets starting, ending;
};

// One thread's share of the blocks: runs of blocks, each swept in order
// with the list, in file order, of the pairs whose windows meet the block.
class BlockSweep {
 public:
  BlockSweep(const BlockLayout& layout, const PairView& pairs,
             const KernelPlan& plan, const float* grid, float* out)
      : layout_(layout), pairs_(pairs), plan_(plan), grid_(grid), out_(out) {}

  void sum_run(const BlockRun& run) {
    start_run(run.begin);
    for (size_t b = run.begin; b < run.end; ++b) {
      enter_block(b);
      sum_block(b);
    }
  }

 private:
  // Each listed pair carries its span's end, and in the top bit whether it
  // has no window, so that the merge reads neither column at random.
  static constexpr uint32_t unwindowed_bit = uint32_t{1} << 31;
  uint32_t tag_of(uint32_t j) const {
    return layout_.spans.end[j] |
           (layout_.spans.windowed[j] ? 0 : unwindowed_bit);
  }

  // Step 1: the pairs that started before the run and reach into it, in
  // file order: one pass over two columns.
  void start_run(size_t begin) {
    const uint32_t* first = layout_.spans.first.data();
    const uint32_t* end = layout_.spans.end.data();
    if (scan_.size() < pairs_.n) scan_.resize(pairs_.n);
    size_t kept = 0;
    // Without a branch: every position is written, the kept ones advance.
    for (size_t j = 0; j < pairs_.n; ++j) {
      scan_[kept] = static_cast<uint32_t>(j);
      kept += (first[j] < begin) & (end[j] > begin);
    }
    active_.assign(scan_.begin(),
                   scan_.begin() + static_cast<std::ptrdiff_t>(kept));
    tags_.resize(kept);
    for (size_t k = 0; k < kept; ++k) tags_[k] = tag_of(active_[k]);
  }

  // Step 2: the block's pairs: those of the block before whose span goes on,
  // merged in file order with those whose span starts here; and the places
  // of the pairs that have no window.
  void enter_block(size_t b) {
    const Buckets& starting = layout_.starting;
    const uint32_t* in = starting.pair.data() + starting.start[b];
    const uint32_t* in_end = starting.pair.data() + starting.start[b + 1];
    size_t most = active_.size() + static_cast<size_t>(in_end - in);
    next_.resize(most);
    next_tags_.resize(most);
    // Plain pointers and locals: the loop keeps everything in registers.
    const uint32_t* places = active_.data();
    const uint32_t* tags = tags_.data();
    uint32_t* out_places = next_.data();
    uint32_t* out_tags = next_tags_.data();
    size_t out = 0;
    for (size_t k = 0, n = active_.size(); k < n; ++k) {
      uint32_t j = places[k];
      uint32_t tag = tags[k];
      if ((tag & ~unwindowed_bit) <= b) continue;
      for (; in != in_end && *in < j; ++in, ++out) {
        out_places[out] = *in;
        out_tags[out] = tag_of(*in);
      }
      out_places[out] = j;
      out_tags[out++] = tag;
    }
    for (; in != in_end; ++in, ++out) {
      out_places[out] = *in;
      out_tags[out] = tag_of(*in);
    }
    next_.resize(out);
    next_tags_.resize(out);
    active_.swap(next_);
    tags_.swap(next_tags_);
    unwindowed_.clear();
    for (size_t k = 0; k < out; ++k) {
      if (tags_[k] & unwindowed_bit) unwindowed_.push_back(k);
    }
  }

  // Step 3: the block's sums in file order: runs of windowed pairs on their
  // own kernel, each pair without a window on the kernel that takes any pair.
  void sum_block(size_t b) {
    const float* x = grid_ + b * rows_per_block;
    float* sums = out_ + b * rows_per_block;
    auto pick = [&](size_t from, size_t to) {
      return pairs_.picked(active_.data() + from, to - from);
    };
    size_t from = 0;
    for (size_t at : unwindowed_) {
      if (at > from) plan_.windowed(x, sums, rows_per_block, pick(from, at));
      plan_.any_pair(x, sums, rows_per_block, pick(at, at + 1));
      from = at + 1;
    }
    if (from < active_.size())
      plan_.windowed(x, sums, rows_per_block, pick(from, active_.size()));
  }

  const BlockLayout& layout_;
  const PairView& pairs_;
  const KernelPlan& plan_;
  const float* grid_;
  float* out_;
  std::vector<uint32_t> active_, next_;
  std::vector<uint32_t> tags_, next_tags_;
  std::vector<uint32_t> scan_;
  std::vector<size_t> unwindowed_;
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
