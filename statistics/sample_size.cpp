#include "statistics/sample_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "suite/error.h"

namespace statistics {

namespace {

// Below this share the alternating sum's terms no longer move its sum.
constexpr double kNegligible = 1e-18;

// A state of the chain this far below certainty holds too little to count
// where the chain is used: there M (1 - f)^n is 1/2 or more, so the
// probability of a miss is at least 1 - exp(-1/2) (the bound below), and
// what is dropped, at most this much a state and grain, never reaches its
// last digit.
constexpr double kDropped = 1e-40;

// The least fraction of the options: below it the chain's steps, one a
// grain up to ln(2/f)/f grains, take longer than a check should.
constexpr double kLeastFraction = 1e-4;

// Where the probability of a miss is at least 1 - exp(-M (1 - f)^n) (the
// counts of a multinomial draw are negatively associated, so the chance of
// seeing every population is at most the product of the chances of seeing
// each); past this M (1 - f)^n that bound is 1 in double.
constexpr double kCertain = 38;

// The populations of the worst case, M = floor(1/f); a fraction that is
// 1/m but for its last bits counts as 1/m.
double populations(double f) {
  double q = 1 / f;
  double m = std::round(q);
  if (std::fabs(m * f - 1) <= 4 * std::numeric_limits<double>::epsilon())
    return m;
  return std::floor(q);
}

// ln of the first term, M (1 - f)^n.
double log_first_term(int64_t n, double f, double m) {
  return std::log(m) + static_cast<double>(n) * std::log1p(-f);
}

// Step 1: the alternating sum, each term as its ratio to the first, so
// that n grains of 10^6 underflow no term before the first. Where the first
// term is below 1/2 each next one is less than half the one before over
// (i + 1): T(i+1)/T(i) = (M - i)/(i + 1) ((1 - (i+1) f)/(1 - i f))^n, and
// (1 - (i+1) f)/(1 - i f) <= 1 - f.
double alternating_sum(int64_t n, double f, double m) {
  double dn = static_cast<double>(n);
  double ratio = 1, sum = 1, previous_log = std::log1p(-f);
  auto terms = static_cast<int64_t>(m);
  for (int64_t k = 2; k <= terms; ++k) {
    auto i = static_cast<double>(k);
    double rest = 1 - i * f;
    if (!(rest > 0)) break;  // (1 - M f)^n with M f = 1: no term
    double log_rest = std::log1p(-i * f);
    ratio *= (m - i + 1) / i * std::exp(dn * (log_rest - previous_log));
    previous_log = log_rest;
    sum += k % 2 == 0 ? -ratio : ratio;
    if (ratio < kNegligible) break;
  }
  return std::exp(log_first_term(n, f, m)) * sum;
}

// Step 2: the chain over how many of the M populations the grains have
// seen, a grain at a time: from k seen, the next grain is a new one's with
// probability (M - k) f. Only the states up to n can be reached; the states
// left behind below kDropped are dropped.
class SeenChain {
 public:
  SeenChain(double f, double m, int64_t most_grains)
      : f_(f),
        m_(m),
        p_(static_cast<std::size_t>(
               std::min<double>(m, static_cast<double>(most_grains))) +
           1) {
    p_[0] = 1;
  }
  void step() {
    std::size_t top = std::min(hi_ + 1, p_.size() - 1);
    for (std::size_t k = top; k > lo_; --k) p_[k] = stay(k) + move(k - 1);
    p_[lo_] = stay(lo_);
    hi_ = top;
    while (lo_ < hi_ && p_[lo_] < kDropped) p_[lo_++] = 0;
  }
  // The chance that fewer than M populations have been seen.
  double missed() const {
    double sum = 0;
    std::size_t below_all =
        std::min(hi_, static_cast<std::size_t>(std::min<double>(
                          m_ - 1, static_cast<double>(p_.size() - 1))));
    for (std::size_t k = lo_; k <= below_all; ++k) sum += p_[k];
    // The states' sum stays 1 but for the roundings of its steps.
    return std::min(sum, 1.0);
  }

 private:
  double new_share(std::size_t k) const {
    return (m_ - static_cast<double>(k)) * f_;
  }
  double stay(std::size_t k) const {
    return p_[k] * (1 - std::min(1.0, new_share(k)));
  }
  double move(std::size_t k) const {
    return p_[k] * std::min(1.0, new_share(k));
  }

  double f_, m_;
  std::vector<double> p_;
  std::size_t lo_ = 0, hi_ = 0;
};

double first_term(int64_t n, double f, double m) {
  return std::exp(log_first_term(n, f, m));
}

double miss_some(int64_t n, double f, double m) {
  if (static_cast<double>(n) < m) return 1;  // fewer grains than populations
  double first = first_term(n, f, m);
  if (first < 0.5) return alternating_sum(n, f, m);
  if (first > kCertain) return 1;
  SeenChain chain(f, m, n);
  for (int64_t t = 0; t < n; ++t) chain.step();
  return chain.missed();
}

// Whether n grains miss a population of f or more with a probability above
// `at_most`: the bound decides where it can; where it cannot, the first
// term is at most -ln(1 - at_most), so the alternating sum's terms add up
// in size to at most e^first - 1 < 1/(1 - at_most): summed in double, it
// is off by no more than that many roundings, which no decision of the
// search feels (the chain would step every grain of a sample of 10^6).
bool misses_above(int64_t n, double f, double m, double at_most) {
  if (static_cast<double>(n) < m) return true;
  double first = first_term(n, f, m);
  if (first >= 0.5 && -std::expm1(-first) > at_most) return true;
  return alternating_sum(n, f, m) > at_most;
}

// The populations of fractions just above x: M of x, less one where x is
// 1/m itself.
double populations_above(double x) {
  double m = populations(x);
  return m * x >= 1 ? m - 1 : m;
}

// Step 3: x rounded up to four significant digits, and the next such
// number.
double up_to_four_digits(double x, int more = 0) {
  double scale = std::pow(10.0, 3 - std::floor(std::log10(x)));
  return (std::ceil(x * scale * (1 - 1e-12)) + more) / scale;
}

double largest_missed(int64_t n, double at_most) {
  // Step 4: bisection between a fraction missed too often and one that is
  // not (1 itself: every grain is in the population); the probability
  // falls as the fraction grows, jumping down where 1/f passes a whole
  // number.
  double lo = 0.5, hi = 1;
  while (lo > kLeastFraction * 1e-6 &&
         !misses_above(n, lo, populations(lo), at_most)) {
    hi = lo;
    lo /= 2;
  }
  for (int i = 0; i < 200 && hi - lo > lo * 1e-14; ++i) {
    double mid = lo + (hi - lo) / 2;
    (misses_above(n, mid, populations(mid), at_most) ? lo : hi) = mid;
  }
  // Step 5: the least four-digit fraction above which no fraction is
  // missed too often: the probability just above it, with the populations
  // of fractions just above it, is at most at_most.
  // At a fraction where the probability falls continuously it equals
  // at_most there but for its last bits, which do not count.
  double x = up_to_four_digits(lo);
  for (int more = 1; more < 10 && x < 1; ++more) {
    if (!misses_above(n, x, populations_above(x), at_most * (1 + 1e-9))) break;
    x = up_to_four_digits(lo, more);
  }
  return std::min(x, 1.0);
}

}  // namespace

void refuse_bad_sample_size(const SampleSizeOptions& options) {
  auto text = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  if (!(options.fraction >= kLeastFraction && options.fraction < 1)) {
    throw suite::Error(
        "--fraction needs a fraction of the grains from 0.0001 to below 1, "
        "not " +
        text(options.fraction));
  }
  if (!(options.confidence > 0 && options.confidence < 1)) {
    throw suite::Error("--confidence needs a number between 0 and 1, not " +
                       text(options.confidence));
  }
}

double miss_one_probability(int64_t grains, double fraction) {
  return std::exp(static_cast<double>(grains) * std::log1p(-fraction));
}

double miss_some_probability(int64_t grains, double fraction) {
  return miss_some(grains, fraction, populations(fraction));
}

int64_t grains_needed(double fraction, double confidence) {
  const double f = fraction, m = populations(f), at_most = 1 - confidence;
  // Step 1: n0, the fewest grains whose first term falls below 1/2.
  double log_step = std::log1p(-f);
  auto n0 = static_cast<int64_t>(
      std::max(0.0, std::floor(std::log(0.5 / m) / log_step)));
  while (n0 > 0 && first_term(n0 - 1, f, m) < 0.5) --n0;
  while (first_term(n0, f, m) >= 0.5) ++n0;
  // Step 2: fewer grains miss with a probability of at least
  // 1 - exp(-1/2); only a lower confidence is reached among them.
  if (at_most >= -std::expm1(-0.5)) {
    SeenChain chain(f, m, n0);
    for (int64_t t = 1; t < n0; ++t) {
      chain.step();
      if (chain.missed() <= at_most) return t;
    }
  }
  // Step 3: from n0 on, the alternating sum, bisected between n0 and the
  // grains whose first term (a bound of the sum) reaches at_most.
  if (alternating_sum(n0, f, m) <= at_most) return n0;
  auto hi = static_cast<int64_t>(std::ceil(std::log(at_most / m) / log_step));
  hi = std::max(hi, n0 + 1);
  while (alternating_sum(hi, f, m) > at_most) hi *= 2;
  int64_t lo = n0;  // misses too often
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    (alternating_sum(mid, f, m) > at_most ? lo : hi) = mid;
  }
  return hi;
}

SampleSize sample_size(int64_t grains, const SampleSizeOptions& options) {
  SampleSize s;
  s.grains = grains;
  s.fraction = options.fraction;
  s.confidence = options.confidence;
  s.miss_one = miss_one_probability(grains, options.fraction);
  s.miss_some = miss_some_probability(grains, options.fraction);
  s.largest_missed = largest_missed(grains, 1 - options.confidence);
  s.grains_needed = grains_needed(options.fraction, options.confidence);
  return s;
}

}  // namespace statistics
