#include "spanning_pairs.h"

#include <immintrin.h>

#include <array>

namespace engine {

namespace {

// The positions from j on, after kept found before them.
size_t spanning_from(const uint32_t* first, const uint32_t* end, size_t j,
                     size_t n, uint32_t block, uint32_t* out, size_t kept) {
  // Without a branch: every position is written, the kept ones advance.
  for (; j < n; ++j) {
    out[kept] = static_cast<uint32_t>(j);
    kept += (first[j] <= block) & (end[j] > block);
  }
  return kept;
}

// For each mask of 8 lanes, the lanes set, lowest first, three bits each:
// the permutation that packs them to the front of a vector.
constexpr std::array<uint32_t, 256> packing_orders() {
  std::array<uint32_t, 256> orders{};
  for (uint32_t mask = 0; mask < 256; ++mask) {
    uint32_t order = 0;
    int at = 0;
    for (uint32_t lane = 0; lane < 8; ++lane) {
      if (mask & (1u << lane)) order |= lane << (3 * at++);
    }
    orders[mask] = order;
  }
  return orders;
}
constexpr std::array<uint32_t, 256> packing_order = packing_orders();

}  // namespace

size_t spanning_pairs_scalar(const uint32_t* first, const uint32_t* end,
                             size_t n, uint32_t block, uint32_t* out) {
  return spanning_from(first, end, 0, n, block, out, 0);
}

// Unsigned comparisons as signed ones on values with the top bit flipped.
__attribute__((target("avx2"))) size_t spanning_pairs_avx2(
    const uint32_t* first, const uint32_t* end, size_t n, uint32_t block,
    uint32_t* out) {
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  const __m256i b =
      _mm256_xor_si256(_mm256_set1_epi32(static_cast<int32_t>(block)), flip);
  const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  __m256i positions = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  size_t kept = 0;
  size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    __m256i f = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + j)), flip);
    __m256i e = _mm256_xor_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end + j)), flip);
    __m256i in =
        _mm256_andnot_si256(_mm256_cmpgt_epi32(f, b), _mm256_cmpgt_epi32(e, b));
    unsigned mask =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(in)));
    __m256i order = _mm256_and_si256(
        _mm256_srlv_epi32(
            _mm256_set1_epi32(static_cast<int32_t>(packing_order[mask])),
            shifts),
        _mm256_set1_epi32(7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kept),
                        _mm256_permutevar8x32_epi32(positions, order));
    kept += static_cast<size_t>(__builtin_popcount(mask));
    positions = _mm256_add_epi32(positions, _mm256_set1_epi32(8));
  }
  return spanning_from(first, end, j, n, block, out, kept);
}

// The packed positions are stored as a whole vector: a compressing store to
// memory is slow on some processors.
__attribute__((target("avx512f"))) size_t spanning_pairs_avx512(
    const uint32_t* first, const uint32_t* end, size_t n, uint32_t block,
    uint32_t* out) {
  const __m512i b = _mm512_set1_epi32(static_cast<int32_t>(block));
  __m512i positions =
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  size_t kept = 0;
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m512i f = _mm512_loadu_si512(first + j);
    __m512i e = _mm512_loadu_si512(end + j);
    __mmask16 in =
        _mm512_mask_cmpgt_epu32_mask(_mm512_cmple_epu32_mask(f, b), e, b);
    _mm512_storeu_si512(out + kept, _mm512_maskz_compress_epi32(in, positions));
    kept += static_cast<size_t>(__builtin_popcount(in));
    positions = _mm512_add_epi32(positions, _mm512_set1_epi32(16));
  }
  return spanning_from(first, end, j, n, block, out, kept);
}

}  // namespace engine
