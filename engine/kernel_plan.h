// The one start-up plan: which kernels sum rows on this machine, and whether
// pairs may be left out of rows where their terms are exact zeros. Every
// check behind it (the processor's features, which build of expf the
// platform has, the replica's self-check, expf's zeros) is made once.
#pragma once

#include <cstddef>
#include <vector>

#include "pair_columns.h"
#include "profile_engine.h"
#include "spanning_pairs.h"

namespace engine {

// sums[i] += the kernel at x[i] of each pair in turn, for i < rows: the
// running sums of a row go on from earlier pairs to these.
using RowSumsFn = void (*)(const float* x, float* sums, size_t rows,
                           const PairView& pairs);

// The build of the platform's expf that the vector kernels replicate.
enum class KernelPath { Scalar, VectorFused, VectorPlain };

// The widest vectors the kernels use.
enum class KernelKind { Scalar, Avx2, Avx512 };

struct KernelPlan {
  RowSumsFn any_pair;
  // For pairs that have a window (pair_windows.h), on finite rows; rows a
  // multiple of 32.
  RowSumsFn windowed;
  // The list of the pairs that meet a block, for the skipping sums.
  SpanningPairsFn spanning;
  // The platform's expf is +0 below -kZeroExponentBound, as every path's
  // exponential must be for a pair to be left out of a row.
  bool zero_terms_skippable;
  KernelPath path;
  KernelKind kind;
  const char* name;
};

// The plain loop over the platform's expf, on any machine.
const KernelPlan& scalar_plan();

// Every plan whose checks pass on this machine, scalar_plan() first and
// kernel_plan() last: what the tests hold against each other.
const std::vector<KernelPlan>& plans_this_machine_runs();

// The plans as start-up makes them, every check made anew: the same on
// every start on one machine (the choice depends on what the processor is,
// never on a timing).
std::vector<KernelPlan> make_kernel_plans();

// The path of kernel_plan().
KernelPath chosen_kernel_path();

}  // namespace engine
