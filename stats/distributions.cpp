#include "stats/distributions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace stats {

namespace {

constexpr double kPi = std::numbers::pi;

// Terms are summed until they no longer change the sum.
template <class Term>
double series(Term term) {
  double sum = 0;
  for (int j = 1; j < 1000; ++j) {
    double t = term(j);
    sum += t;
    if (std::fabs(t) <= 1e-17 * std::fabs(sum)) break;
  }
  return sum;
}

}  // namespace

double kolmogorov_upper_tail(double lambda) {
  if (std::isnan(lambda)) return lambda;
  if (lambda <= 0) return 1;
  const double l2 = lambda * lambda;
  // Below 1.18 the alternating series converges slowly and cancels; its
  // theta-function dual converges fast there.
  if (lambda < 1.18) {
    double cdf = std::sqrt(2 * kPi) / lambda * series([&](int k) {
                   double odd = 2.0 * k - 1;
                   return std::exp(-odd * odd * kPi * kPi / (8 * l2));
                 });
    return std::clamp(1 - cdf, 0.0, 1.0);
  }
  double q = 2 * series([&](int j) {
               double sign = j % 2 == 1 ? 1.0 : -1.0;
               return sign * std::exp(-2.0 * j * j * l2);
             });
  return std::clamp(q, 0.0, 1.0);
}

double kuiper_upper_tail(double lambda) {
  if (std::isnan(lambda)) return lambda;
  if (lambda <= 0) return 1;
  const double l2 = lambda * lambda;
  // The dual by Poisson summation: P(V <= l) =
  // sqrt(2) pi^(5/2) l^-3 sum_{k>=1} k^2 exp(-pi^2 k^2 / (2 l^2)).
  if (lambda < 1) {
    double cdf = std::sqrt(2.0) * std::pow(kPi, 2.5) / (l2 * lambda) *
                 series([&](int k) {
                   double k2 = static_cast<double>(k) * k;
                   return k2 * std::exp(-kPi * kPi * k2 / (2 * l2));
                 });
    return std::clamp(1 - cdf, 0.0, 1.0);
  }
  double q = 2 * series([&](int j) {
               double j2 = static_cast<double>(j) * j;
               return (4 * j2 * l2 - 1) * std::exp(-2 * j2 * l2);
             });
  return std::clamp(q, 0.0, 1.0);
}

double kolmogorov_exact_upper_tail(int64_t m, int64_t n, int64_t dmn) {
  if (m <= 0 || n <= 0) return NAN;
  if (dmn <= 0) return 1;
  // w(i, j): the share of the paths to (i, j) that kept |i n - j m| below
  // dmn; w(i, j) = i/(i+j) w(i-1, j) + j/(i+j) w(i, j-1) keeps it in
  // [0, 1] where the path counts themselves would overflow.
  std::vector<double> w(static_cast<std::size_t>(n) + 1);
  for (int64_t i = 0; i <= m; ++i) {
    for (int64_t j = 0; j <= n; ++j) {
      double& cell = w[static_cast<std::size_t>(j)];
      if (std::llabs(i * n - j * m) >= dmn) {
        cell = 0;
      } else if (i == 0 && j == 0) {
        cell = 1;
      } else {
        double from_left = j > 0 ? w[static_cast<std::size_t>(j - 1)] : 0;
        double total = static_cast<double>(i + j);
        cell = (static_cast<double>(i) * cell +
                static_cast<double>(j) * from_left) /
               total;
      }
    }
  }
  return std::clamp(1 - w[static_cast<std::size_t>(n)], 0.0, 1.0);
}

}  // namespace stats
