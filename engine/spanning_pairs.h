// The pairs whose span of blocks holds a block: the list, in file order,
// that the block sums. One pass over two columns; the vector forms compare 8
// or 16 pairs at a time and are callable only on processors with their
// instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Room past the last position found that a scan may write over.
inline constexpr size_t kSpanningSlack = 16;

// Writes to out, ascending, every j < n with first[j] <= block < end[j], and
// returns how many; out holds n + kSpanningSlack positions.
using SpanningPairsFn = size_t (*)(const uint32_t* first, const uint32_t* end,
                                   size_t n, uint32_t block, uint32_t* out);

size_t spanning_pairs_scalar(const uint32_t* first, const uint32_t* end,
                             size_t n, uint32_t block, uint32_t* out);
size_t spanning_pairs_avx2(const uint32_t* first, const uint32_t* end, size_t n,
                           uint32_t block, uint32_t* out);
size_t spanning_pairs_avx512(const uint32_t* first, const uint32_t* end,
                             size_t n, uint32_t block, uint32_t* out);

}  // namespace engine
