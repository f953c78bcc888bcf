// Every plan's scan lists exactly the pairs whose span holds the block, in
// file order: at the edges of a span, for empty spans, for counts that are
// not whole vectors, and for block numbers with the top bit set, where a
// signed comparison would go wrong.
#include "spanning_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel_plan.h"

namespace {

std::vector<uint32_t> wanted(const std::vector<uint32_t>& first,
                             const std::vector<uint32_t>& end, uint32_t block) {
  std::vector<uint32_t> list;
  for (size_t j = 0; j < first.size(); ++j) {
    if (first[j] <= block && block < end[j])
      list.push_back(static_cast<uint32_t>(j));
  }
  return list;
}

TEST(SpanningPairs, ListThePairsWhoseSpanHoldsTheBlock) {
  struct Case {
    const char* name;
    uint32_t base;  // added to every block number
    size_t pairs;
  };
  const Case cases[] = {
      {"no pair", 0, 0},
      {"fewer than a vector", 0, 7},
      {"one vector", 0, 16},
      {"a vector and a tail", 0, 37},
      {"many vectors", 0, 1000},
      {"top bit set", 0x7FFFFFF0u, 300},
      {"near the top", 0xFFFFFFE0u, 300},
  };
  std::mt19937 rng(5);
  std::uniform_int_distribution<uint32_t> block_of(0, 20);
  for (const Case& c : cases) {
    std::vector<uint32_t> first(c.pairs), end(c.pairs);
    for (size_t j = 0; j < c.pairs; ++j) {
      uint32_t a = block_of(rng);
      uint32_t b = block_of(rng);
      // Every third span is empty.
      if (j % 3 == 0) b = a;
      first[j] = c.base + std::min(a, b);
      end[j] = c.base + std::max(a, b);
    }
    for (uint32_t block = 0; block <= 21; ++block) {
      std::vector<uint32_t> want = wanted(first, end, c.base + block);
      for (const engine::KernelPlan& plan : engine::plans_this_machine_runs()) {
        std::vector<uint32_t> got(c.pairs + engine::kSpanningSlack);
        got.resize(plan.spanning(first.data(), end.data(), c.pairs,
                                 c.base + block, got.data()));
        EXPECT_EQ(got, want)
            << plan.name << ", " << c.name << ", block " << block;
      }
    }
  }
}

}  // namespace
