// The distributions the two-sample tests take their p-values from.
#pragma once

#include <cstdint>

namespace statistics {

// Upper tail of Kolmogorov's limiting distribution:
// Q(l) = 2 sum_{j>=1} (-1)^(j-1) exp(-2 j^2 l^2).
double kolmogorov_upper_tail(double lambda);

// Upper tail of Kuiper's limiting distribution:
// Q(l) = 2 sum_{j>=1} (4 j^2 l^2 - 1) exp(-2 j^2 l^2).
double kuiper_upper_tail(double lambda);

// The exact tails of the two-sample statistics for samples of m and n
// distinct values, as shares of the C(m + n, m) equally likely orderings.
// An ordering is a lattice path from (0, 0) to (m, n); after i values of
// the first sample and j of the second it stands at s = i n - j m, which
// is m n (F_a - F_b). Both are sums of the probabilities of the paths that
// leave a band, never 1 minus the paths that stay: a p-value of 1e-17
// keeps its digits. Each band costs one sweep of the lattice: KS has one,
// |s| < dmn; Kuiper one for each of the about vmn / gcd(m, n) bands of
// levels narrower than vmn that hold 0. Cells whose probability has
// underflowed drop out of the sweep, so a p-value below about 1e-308 is 0.

// P(D >= d), d = dmn / (m n): the share of the paths that reach
// |s| >= dmn. At most (m + 1)(n + 1) cells.
double kolmogorov_exact_upper_tail(int64_t m, int64_t n, int64_t dmn);

// P(V >= v), v = vmn / (m n): the share of the paths whose s spans at least
// vmn, max s - min s >= vmn. At most about 3 vmn (m + 1)(n + 1) / gcd(m, n)
// cell updates.
double kuiper_exact_upper_tail(int64_t m, int64_t n, int64_t vmn);

}  // namespace statistics
