// Where each pair's window meets the blocks of a grid: the layout the
// skipping sums are made from, worked out on every thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pair_columns.h"

namespace engine {

struct BlockSpans {
  // For each pair, the blocks [first[j], end[j]) whose rows meet its window;
  // first == end where it meets none.
  std::unique_ptr<uint32_t[]> first, end;
  // The pairs without a window, ascending: they meet every block.
  std::vector<uint32_t> unwindowed;
  // The blocks, those that meet the most pairs first: the order the threads
  // take them in, so that the last ones to finish are short.
  std::vector<uint32_t> heaviest_first;
  size_t block_rows = 0;  // rows evaluated, over all pairs
};

// The spans of every pair over the blocks of a grid padded to whole blocks,
// worked out on the threads the process may run on but spare_cpus.
BlockSpans spans_of(const std::vector<float>& grid, const PairView& pairs,
                    unsigned spare_cpus);

}  // namespace engine
