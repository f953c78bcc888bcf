// The sums of the kernel over a sample, for every row of a grid. Each row's
// sum runs over the pairs in file order with the rounding of every kernel
// step, whichever path computes it.
#pragma once

#include <vector>

#include "kernel_plan.h"
#include "pair_columns.h"

namespace engine {

// The running sums of every row of a grid (sums holds x.size() sums, or
// nothing for zeros) taken on over more pairs, split over the threads the
// process may run on but spare_cpus. Where the plan allows, each pair is left
// out of the rows where its kernel is certainly an exact zero.
void compute_row_sums(const std::vector<float>& x, std::vector<float>& sums,
                      const PairView& pairs, const KernelPlan& plan,
                      unsigned spare_cpus = 0);

// The same sums with every pair computed at every row.
void compute_row_sums_full(const std::vector<float>& x,
                           std::vector<float>& sums, const PairView& pairs,
                           const KernelPlan& plan, unsigned spare_cpus = 0);

}  // namespace engine
