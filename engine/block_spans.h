// Where each pair's window meets the blocks of a grid, and the runs of
// blocks the threads sweep: the layout the skipping sums are made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pair_columns.h"

namespace engine {

// Pair positions grouped by a block number, in file order within a group.
struct Buckets {
  std::vector<uint32_t>
      start;  // group b is pair[start[b]] .. pair[start[b + 1]]
  std::vector<uint32_t> pair;
};

// The positions j with taken[j], grouped by block_of[j].
Buckets bucket_by(const std::vector<uint32_t>& block_of,
                  const std::vector<uint8_t>& taken, size_t blocks);

// For each pair, the blocks [first, end) whose rows meet its window.
struct BlockSpans {
  std::vector<uint32_t> first, end;
  std::vector<uint8_t> taken;  // first < end
  std::vector<uint8_t> windowed;
  size_t block_rows = 0;  // rows evaluated, over all pairs
};

// The spans of every pair over the blocks of a grid padded to whole blocks,
// worked out on the threads the process may run on but spare_cpus.
BlockSpans spans_of(const std::vector<float>& grid, const PairView& pairs,
                    unsigned spare_cpus);

struct BlockRun {
  size_t begin, end;
  size_t pairs;  // summed over the run's blocks
};

// Runs of blocks cut to about equal numbers of evaluations for the threads,
// the heaviest first, so that the last ones to finish are short.
std::vector<BlockRun> cut_runs(const Buckets& starting, const Buckets& ending,
                               size_t blocks, size_t total, size_t threads);

}  // namespace engine
