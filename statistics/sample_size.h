// What a sample's size can miss: the chance that n grains drawn from the
// rocks miss a population of a given share of them, the grains needed not
// to, and the largest population n grains can miss, at a confidence.
//
// The worst case for "some population of f or more" is M = floor(1/f)
// populations of f each (the rest of the grains in none of them): its
// probability of a miss is the inclusion-exclusion sum
//   P = sum over i = 1..M of (-1)^(i-1) C(M, i) (1 - i f)^n,
// which no other mixture of populations of f or more exceeds.
#pragma once

#include <cstdint>

namespace statistics {

struct SampleSizeOptions {
  double fraction = 0.05;    // of the grains, in [0.0001, 1)
  double confidence = 0.95;  // in (0, 1)
};

// The figures for a sample of `grains` grains.
struct SampleSize {
  int64_t grains = 0;
  double fraction = 0, confidence = 0;
  // The probability of missing one population of the fraction, (1 - f)^n,
  // and of missing at least one of the worst case's populations.
  double miss_one = 0;
  double miss_some = 0;
  // The grains miss no population larger than this at the confidence
  // (the least fraction above which the probability of a miss stays at or
  // below 1 - confidence), rounded up to four significant digits.
  double largest_missed = 0;
  // The fewest grains that miss no population of the fraction or more at
  // the confidence.
  int64_t grains_needed = 0;
};

// Throws suite::Error, naming pdstats' options, unless the fraction lies
// from 0.0001 to below 1 and the confidence strictly between 0 and 1.
void refuse_bad_sample_size(const SampleSizeOptions& options);

// (1 - f)^n.
double miss_one_probability(int64_t grains, double fraction);

// The worst case's probability: the alternating sum where its terms fall
// from the first, M (1 - f)^n, below 1/2 (every large n), each term then
// less than a quarter of the one before, so no digits are lost; elsewhere
// the chance that fewer than M populations have been seen after n grains,
// stepped grain by grain (a sum of positive terms).
double miss_some_probability(int64_t grains, double fraction);

// The fewest grains whose worst-case probability of a miss is at most
// 1 - confidence.
int64_t grains_needed(double fraction, double confidence);

// All the figures for `grains` grains (at least 1).
SampleSize sample_size(int64_t grains, const SampleSizeOptions& options);

}  // namespace statistics
