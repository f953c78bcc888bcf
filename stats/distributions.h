// The distributions the two-sample tests take their p-values from.
#pragma once

#include <cstdint>

namespace stats {

// Upper tail of Kolmogorov's limiting distribution:
// Q(l) = 2 sum_{j>=1} (-1)^(j-1) exp(-2 j^2 l^2).
double kolmogorov_upper_tail(double lambda);

// Upper tail of Kuiper's limiting distribution:
// Q(l) = 2 sum_{j>=1} (4 j^2 l^2 - 1) exp(-2 j^2 l^2).
double kuiper_upper_tail(double lambda);

// The exact P(D >= d) of the two-sample Kolmogorov-Smirnov statistic for
// samples of m and n distinct values, with d = dmn / (m n): the share of
// the lattice paths from (0, 0) to (m, n) that reach |i n - j m| >= dmn.
double kolmogorov_exact_upper_tail(int64_t m, int64_t n, int64_t dmn);

}  // namespace stats
