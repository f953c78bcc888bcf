// MLA: Galbraith and Laslett's (1993) minimum age model with three
// parameters, fitted by maximum likelihood on log ages with NLopt's L-BFGS
// and the analytic gradient; the standard error from the observed
// information (central differences of that gradient), as IsoplotR reports
// the model.
//
// A grain's log age z with error s (sigma / age) comes with probability p
// from the minimum gamma itself, else from a normal of dispersion sigma
// about gamma cut off below gamma (a half-normal above it), so
//   f(z) = p N(z; gamma, s^2)
//        + (1 - p) 2 N(z; gamma, s^2 + sigma^2) Phi((z - gamma) sigma / (s t))
// with t^2 = s^2 + sigma^2. The optimiser works on x = (gamma, ln sigma,
// logit p), where no parameter leaves its range.
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlopt.hpp>
#include <numeric>

#include "profiles/error.h"
#include "statistics/mda.h"

namespace stats {

namespace {

using Vec3 = std::array<double, 3>;

constexpr double kHalfLog2Pi = 0.91893853320467274178;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kZ95 = 1.96;

// The bounds the optimiser keeps ln sigma and logit p in: a dispersion from
// 0.01 % to a factor of e^10, a proportion from 2e-9 to 1 - 2e-9.
constexpr double kLogSigmaLow = -9.2103403719761836, kLogSigmaHigh = 2.302585;
constexpr double kLogitBound = 20;

// ln Phi(c), also far in the lower tail where Phi underflows.
double log_phi_cdf(double c) {
  if (c > 0) return std::log1p(-0.5 * std::erfc(c * M_SQRT1_2));
  if (c > -37) return std::log(0.5 * std::erfc(-c * M_SQRT1_2));
  double r = 1 / (c * c);
  return -0.5 * c * c - std::log(-c) - kHalfLog2Pi +
         std::log1p(r * (-1 + r * (3 - 15 * r)));
}

// ln(1 + e^v) without overflow.
double softplus(double v) {
  return v > 0 ? v + std::log1p(std::exp(-v)) : std::log1p(std::exp(v));
}

struct LogLikelihood {
  std::vector<double> z, s, s2, log_s;

  void add(double log_age, double error) {
    z.push_back(log_age);
    s.push_back(error);
    s2.push_back(error * error);
    log_s.push_back(std::log(error));
  }

  // The log-likelihood at x, and its gradient when asked for.
  double operator()(const Vec3& x, Vec3* grad) const {
    const double gamma = x[0], sigma = std::exp(x[1]), eta = x[2];
    const double sigma2 = sigma * sigma;
    const double p = 1 / (1 + std::exp(-eta));
    const double log_p = -softplus(-eta), log_q = -softplus(eta);
    double total = 0, g_gamma = 0, g_sigma = 0, g_eta = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double si = s[i], d = z[i] - gamma;
      const double t2 = s2[i] + sigma2, t = std::sqrt(t2);
      const double a = d / si, b = d / t, c = d * sigma / (si * t);
      const double log_cdf = log_phi_cdf(c);
      const double u = log_p - 0.5 * a * a - log_s[i] - kHalfLog2Pi;
      const double v = log_q + kLn2 - 0.5 * b * b - 0.5 * std::log(t2) -
                       kHalfLog2Pi + log_cdf;
      const double top = std::max(u, v);
      const double log_f = top + std::log1p(std::exp(std::min(u, v) - top));
      total += log_f;
      if (grad == nullptr) continue;
      const double w_a = std::exp(u - log_f), w_b = 1 - w_a;
      // phi(c) / Phi(c), the inverse Mills ratio.
      const double mills = std::exp(-0.5 * c * c - kHalfLog2Pi - log_cdf);
      g_gamma += w_a * d / s2[i] + w_b * (b / t - mills * sigma / (si * t));
      g_sigma += w_b * (sigma * (b * b - 1) / t2 + mills * d * si / (t2 * t));
      g_eta += w_a * (1 - p) - w_b * p;
    }
    if (grad != nullptr) *grad = {g_gamma, g_sigma * sigma, g_eta};
    return total;
  }
};

double objective(unsigned n, const double* x, double* grad, void* data) {
  const auto& ll = *static_cast<const LogLikelihood*>(data);
  Vec3 at{x[0], x[1], x[2]}, g{};
  double value = ll(at, grad != nullptr && n == 3 ? &g : nullptr);
  if (grad != nullptr) std::copy(g.begin(), g.end(), grad);
  return value;
}

// The likelihood may have a maximum near each young grain: the fit starts
// from the best of a grid, the minimum at each of the youngest log ages and
// at the tenth and the quarter of them, the proportion from 2 % to 98 %, at
// the spread of all log ages.
std::vector<Vec3> starting_points(const LogLikelihood& ll) {
  std::vector<double> sorted = ll.z;
  std::sort(sorted.begin(), sorted.end());
  double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) /
                static_cast<double>(sorted.size());
  double spread = 0;
  for (double v : sorted) spread += (v - mean) * (v - mean);
  spread = std::sqrt(spread / static_cast<double>(sorted.size()));
  double log_sigma = std::clamp(std::log(std::max(spread, 1e-300)),
                                kLogSigmaLow + 1, kLogSigmaHigh - 1);
  const std::size_t n = sorted.size();
  std::vector<std::pair<double, Vec3>> starts;  // likelihood, start
  for (std::size_t rank : {std::size_t{0}, std::size_t{1}, std::size_t{2},
                           std::size_t{3}, std::size_t{5}, n / 10, n / 4}) {
    for (double eta : {-4.0, -2.0, 0.0, 2.0, 4.0}) {
      Vec3 x{sorted[std::min(rank, n - 1)], log_sigma, eta};
      starts.emplace_back(ll(x, nullptr), x);
    }
  }
  std::stable_sort(
      starts.begin(), starts.end(),
      [](const auto& a, const auto& b) { return a.first > b.first; });
  return {starts[0].second};
}

}  // namespace

MdaResult minimum_age_model(const MdaSample& s) {
  if (s.size() < 3) return {};
  LogLikelihood ll;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Log ages need ages above 0.
    if (!(s.age[i] > 0)) return {};
    ll.add(std::log(s.age[i]), s.sigma[i] / s.age[i]);
  }
  const auto [z_low, z_high] = std::minmax_element(ll.z.begin(), ll.z.end());
  const Vec3 lower{*z_low - 1, kLogSigmaLow, -kLogitBound};
  const Vec3 upper{*z_high, kLogSigmaHigh, kLogitBound};

  nlopt::opt opt(nlopt::LD_LBFGS, 3);
  opt.set_lower_bounds(std::vector<double>(lower.begin(), lower.end()));
  opt.set_upper_bounds(std::vector<double>(upper.begin(), upper.end()));
  opt.set_max_objective(objective, &ll);
  opt.set_ftol_rel(1e-14);
  opt.set_xtol_rel(1e-12);
  opt.set_maxeval(1000);
  std::vector<double> x;
  double best = -std::numeric_limits<double>::infinity();
  for (const Vec3& start : starting_points(ll)) {
    std::vector<double> at(start.begin(), start.end());
    double value = -std::numeric_limits<double>::infinity();
    try {
      opt.optimize(at, value);
    } catch (const nlopt::roundoff_limited&) {
      // `at` is the best point reached, as good as rounding allows.
      value = ll({at[0], at[1], at[2]}, nullptr);
    } catch (const std::exception& e) {
      throw profiles::Error(std::string("MLA: the optimiser failed: ") +
                            e.what());
    }
    if (value > best) {
      best = value;
      x = at;
    }
  }

  // The observed information over the parameters the bounds leave free; a
  // proportion means nothing once the dispersion is nil.
  const double min_s = *std::min_element(ll.s.begin(), ll.s.end());
  const Vec3 step{1e-3 * min_s, 1e-4, 1e-4};
  std::vector<std::size_t> keep{0};
  auto at_bound = [&](std::size_t k) {
    return x[k] - lower[k] <= 1e-6 || upper[k] - x[k] <= 1e-6;
  };
  bool no_dispersion = at_bound(1) && x[1] < 0;
  if (!at_bound(1)) keep.push_back(1);
  if (!at_bound(2) && !no_dispersion) keep.push_back(2);
  const auto m = static_cast<Eigen::Index>(keep.size());
  Eigen::MatrixXd info(m, m);
  const Vec3 at{x[0], x[1], x[2]};
  for (Eigen::Index j = 0; j < m; ++j) {
    std::size_t kj = keep[static_cast<std::size_t>(j)];
    Vec3 up = at, down = at, g_up{}, g_down{};
    up[kj] += step[kj];
    down[kj] -= step[kj];
    ll(up, &g_up);
    ll(down, &g_down);
    for (Eigen::Index i = 0; i < m; ++i) {
      std::size_t ki = keep[static_cast<std::size_t>(i)];
      info(i, j) = -(g_up[ki] - g_down[ki]) / (2 * step[kj]);
    }
  }
  info = (0.5 * (info + info.transpose())).eval();

  MdaResult r;
  r.found = true;
  r.age = std::exp(x[0]);
  Eigen::LLT<Eigen::MatrixXd> llt(info);
  if (llt.info() == Eigen::Success) {
    Eigen::MatrixXd covariance = llt.solve(Eigen::MatrixXd::Identity(m, m));
    double se_gamma = std::sqrt(covariance(0, 0));
    // Back to age by the delta method; the interval from the log scale.
    r.se = r.age * se_gamma;
    r.lo = std::exp(x[0] - kZ95 * se_gamma);
    r.hi = std::exp(x[0] + kZ95 * se_gamma);
  }
  r.grains.resize(s.size());
  std::iota(r.grains.begin(), r.grains.end(), std::size_t{0});
  return r;
}

}  // namespace stats
