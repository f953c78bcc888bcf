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
// with t^2 = s^2 + sigma^2. The optimiser works on x = (gamma, ln sigma, p)
// with p from 0 to 1 held by its bounds, so that either end is reached
// (in logit p the gradient fades near them, and a search stalls short).
//
// The likelihood may have a maximum near each young grain, so the fit
// looks for the global one in steps:
//   1. The boundary: with sigma = 0 or p = 1 every grain is a normal about
//      gamma, whose best gamma is the weighted mean of the log ages.
//   2. The profile: on a grid of gamma in steps of the smallest error of the
//      grains about each point, the likelihood maximised over sigma and p,
//      each point started from the best of its neighbour's optimum and a
//      few fixed starts. Parts of the grid where a bound on the profile
//      (below) falls short of the best value seen are skipped, since the
//      global maximum cannot lie there.
//   3. Each local maximum of the profile near the best is refined over all
//      three parameters, from its own optimum, its neighbours' and an even
//      proportion.
//   4. Where the boundary is the best so far, the climb is tried again from
//      just inside it wherever the likelihood rises into the model.
// The best refined fit is the model's, unless the boundary is as good. A
// fit at p = 0 is a boundary of its own: no grain at the minimum, which is
// the lower edge of the dispersed ones.
//
// The bound: f <= max(N, 2 N(z; gamma, t^2) Phi(c)); with d = (z - gamma) /
// s, v = s / t and u = sigma / t (u^2 + v^2 = 1), s f <= g(d) where
//   g(d) = e^(1/2) phi(d)   d < -1 (Phi(du) <= 1/2 for u <= 1/|d|, Mills's
//                                   bound Phi(x) <= phi(x)/|x| above)
//          phi(0)           -1 <= d < 0
//          2 phi(d)         0 <= d <= 1 (2 v phi(dv) is largest at v = 1)
//          2 phi(1) / d     d > 1 (at v = 1/d)
// increasing below 0 and decreasing above, so over an interval of gamma
// each grain's largest term is at the end nearest its own log age.
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <nlopt.hpp>
#include <numeric>
#include <set>
#include <string>

#include "statistics/mda.h"

namespace statistics {

namespace {

using Vec3 = std::array<double, 3>;

constexpr double kHalfLog2Pi = 0.91893853320467274178;
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kZ95 = 1.96;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The bounds the optimiser keeps ln sigma in: a dispersion from 0.01 % to a
// factor of e^10.
constexpr double kLogSigmaLow = -9.2103403719761836, kLogSigmaHigh = 2.302585;
// A proportion this near 0 or 1 is at that end.
constexpr double kAtEnd = 1e-9;

// The profile's grid has at most this many steps, however small an error.
constexpr double kMostSteps = 4096;
// A local maximum of the profile this far below the best is not refined:
// between grid points the likelihood rises by far less.
constexpr double kRefineMargin = 3;

// ln Phi(c), also far in the lower tail where Phi underflows.
double log_phi_cdf(double c) {
  if (c > 0) return std::log1p(-0.5 * std::erfc(c * M_SQRT1_2));
  if (c > -37) return std::log(0.5 * std::erfc(-c * M_SQRT1_2));
  double r = 1 / (c * c);
  return -0.5 * c * c - std::log(-c) - kHalfLog2Pi +
         std::log1p(r * (-1 + r * (3 - 15 * r)));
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
    const double gamma = x[0], sigma = std::exp(x[1]), p = x[2];
    const double sigma2 = sigma * sigma;
    const double log_p = std::log(p), log_q = std::log1p(-p);
    double total = 0, g_gamma = 0, g_sigma = 0, g_p = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double si = s[i], d = z[i] - gamma;
      const double t2 = s2[i] + sigma2, t = std::sqrt(t2);
      const double a = d / si, b = d / t, c = d * sigma / (si * t);
      // ln N and ln 2N (Phi still to come), then with their proportions;
      // at p = 0 or 1 one of those is -inf.
      const double a_only = -0.5 * a * a - log_s[i] - kHalfLog2Pi;
      const double b_part =
          kLn2 - 0.5 * b * b - 0.5 * std::log(t2) - kHalfLog2Pi;
      const double u = log_p + a_only, v0 = log_q + b_part;
      // A grain far above the minimum: Phi(c) is 1 and the first term 0
      // to well below a unit in the last place of log f (e^-50 of it, and
      // phi(c) c < 1e-30 in the gradient).
      if (c > 12 && u < v0 - 50) {
        total += v0;
        if (grad != nullptr) {
          g_gamma += b / t;
          g_sigma += sigma * (b * b - 1) / t2;
          g_p -= 1 / (1 - p);
        }
        continue;
      }
      const double log_cdf = log_phi_cdf(c);
      const double v = v0 + log_cdf;
      const double top = std::max(u, v);
      const double log_f = top + std::log1p(std::exp(std::min(u, v) - top));
      total += log_f;
      if (grad == nullptr) continue;
      const double w_a = std::exp(u - log_f), w_b = 1 - w_a;
      // d log f / dp = (N - 2 N Phi) / f.
      const double b_only = b_part + log_cdf;
      // phi(c) / Phi(c), the inverse Mills ratio.
      const double mills = std::exp(-0.5 * c * c - kHalfLog2Pi - log_cdf);
      g_gamma += w_a * d / s2[i] + w_b * (b / t - mills * sigma / (si * t));
      g_sigma += w_b * (sigma * (b * b - 1) / t2 + mills * d * si / (t2 * t));
      g_p += std::exp(a_only - log_f) - std::exp(b_only - log_f);
    }
    if (grad != nullptr) *grad = {g_gamma, g_sigma * sigma, g_p};
    return total;
  }

  // The log-likelihood of the boundary: every grain a normal about gamma.
  double one_population(double gamma) const {
    double total = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double a = (z[i] - gamma) / s[i];
      total += -0.5 * a * a - log_s[i] - kHalfLog2Pi;
    }
    return total;
  }

  // No gamma from low to high gives a log-likelihood above this, whatever
  // sigma and p (the bound g of the file's opening).
  double bound(double low, double high) const {
    double total = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      double g = 0;
      if (z[i] <= low) {
        const double d = (z[i] - low) / s[i];
        g = d < -1 ? 0.5 - 0.5 * d * d : 0;
      } else if (z[i] >= high) {
        const double d = (z[i] - high) / s[i];
        g = d <= 1 ? kLn2 - 0.5 * d * d : kLn2 - 0.5 - std::log(d);
      } else {
        g = kLn2;
      }
      total += g - kHalfLog2Pi - log_s[i];
    }
    return total;
  }
};

// An NLopt search over all three parameters, or over ln sigma and p
// with gamma held (the profile). It keeps the best point it was shown:
// NLopt may stop with an exception (rounding, a failed line search) after
// it has seen better points than the one it stands on, and a point where
// the arithmetic gives no finite likelihood only turns the search back.
struct Search {
  const LogLikelihood* ll = nullptr;
  bool profile = false;
  double gamma = 0;
  double best = -kInf;
  Vec3 best_x{};
};

double objective(unsigned n, const double* x, double* grad, void* data) {
  Search& s = *static_cast<Search*>(data);
  const Vec3 at =
      s.profile ? Vec3{s.gamma, x[0], x[1]} : Vec3{x[0], x[1], x[2]};
  Vec3 g{};
  double value = (*s.ll)(at, grad != nullptr ? &g : nullptr);
  // A slope too steep for a double (at p = 1, a grain far above gamma has
  // no likelihood without the dispersed part) keeps its sign.
  for (double& slope : g) {
    if (std::isinf(slope)) slope = std::copysign(1e300, slope);
  }
  bool finite = std::isfinite(value) && !std::isnan(g[0]) &&
                !std::isnan(g[1]) && !std::isnan(g[2]);
  if (!finite) {
    value = -HUGE_VAL;
    g = {};
  } else if (value > s.best) {
    s.best = value;
    s.best_x = at;
  }
  if (grad != nullptr) {
    const std::size_t first = s.profile ? 1 : 0;
    for (unsigned k = 0; k < n; ++k) grad[k] = g[first + k];
  }
  return value;
}

// Climbs from `start` (a point within the bounds); the best point seen.
void climb(nlopt::opt& opt, std::vector<double> start) {
  double value = 0;
  try {
    opt.optimize(start, value);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Where the search stopped, the best point it saw stands.
  }
}

nlopt::opt make_opt(unsigned n, Search& s, const std::vector<double>& lower,
                    const std::vector<double>& upper, double ftol,
                    double xtol) {
  nlopt::opt opt(nlopt::LD_LBFGS, n);
  opt.set_lower_bounds(lower);
  opt.set_upper_bounds(upper);
  opt.set_max_objective(objective, &s);
  opt.set_ftol_rel(ftol);
  opt.set_xtol_rel(xtol);
  opt.set_maxeval(1000);
  return opt;
}

struct ProfilePoint {
  std::size_t index;  // into the grid
  double value;
  Vec3 x;
};

class MinimumAgeFit {
 public:
  explicit MinimumAgeFit(const LogLikelihood& ll) : ll_(ll) {
    const auto [low, high] = std::minmax_element(ll.z.begin(), ll.z.end());
    lower_ = {*low - 1, kLogSigmaLow, 0};
    upper_ = {*high, kLogSigmaHigh, 1};
  }

  MlaFit run() {
    // Step 1: the boundary.
    double sum_w = 0, sum_wz = 0;
    for (std::size_t i = 0; i < ll_.z.size(); ++i) {
      const double w = 1 / ll_.s2[i];
      sum_w += w;
      sum_wz += w * ll_.z[i];
    }
    MlaFit fit;
    fit.gamma = std::clamp(sum_wz / sum_w, lower_[0], upper_[0]);
    fit.p = 1;
    fit.log_likelihood = ll_.one_population(fit.gamma);
    fit.boundary = MlaBoundary::OnePopulation;
    best_ = fit.log_likelihood;

    // Step 2: the profile, then step 3 from its maxima.
    profile();
    Vec3 x{};
    double value = -kInf;
    auto refine = [&](const Vec3& start) {
      Search s{&ll_, false, 0, -kInf, {}};
      nlopt::opt opt = make_opt(3, s, {lower_.begin(), lower_.end()},
                                {upper_.begin(), upper_.end()}, 1e-14, 1e-12);
      climb(opt, {start.begin(), start.end()});
      if (s.best > value) {
        value = s.best;
        x = s.best_x;
      }
    };
    for (const Vec3& start : maxima()) refine(start);
    // Step 4: at p = 1 the dispersion has no slope, so a climb that
    // reaches that edge stays on it. Where the boundary is the best yet,
    // each dispersion whose slope in p points inwards there is climbed
    // from just inside it.
    if (!(value > fit.log_likelihood + 1e-9 * std::fabs(fit.log_likelihood)) ||
        x[1] - lower_[1] <= 1e-6 || x[2] >= 1 - kAtEnd) {
      std::vector<std::pair<double, double>> inwards;  // slope, ln sigma
      for (int k = 2; lower_[1] + 0.5 * k < upper_[1]; ++k) {
        const double log_sigma = lower_[1] + 0.5 * k;
        Vec3 g{};
        ll_({fit.gamma, log_sigma, 1}, &g);
        if (g[2] < 0) inwards.emplace_back(g[2], log_sigma);
      }
      std::sort(inwards.begin(), inwards.end());
      if (inwards.size() > 3) inwards.resize(3);
      for (const auto& [slope, log_sigma] : inwards)
        refine({fit.gamma, log_sigma, 0.9});
    }
    // An optimum at no dispersion, or with every grain at the minimum, is
    // the boundary itself.
    const bool at_boundary = x[1] - lower_[1] <= 1e-6 || x[2] >= 1 - kAtEnd;
    if (!(value > fit.log_likelihood) || at_boundary) return fit;
    fit.gamma = x[0];
    fit.sigma = std::exp(x[1]);
    fit.p = x[2];
    fit.log_likelihood = value;
    fit.boundary =
        x[2] <= kAtEnd ? MlaBoundary::NoneAtMinimum : MlaBoundary::None;
    x_ = x;
    return fit;
  }

  const Vec3& x() const { return x_; }
  const Vec3& lower() const { return lower_; }
  const Vec3& upper() const { return upper_; }

 private:
  // The grid from 3 errors below the youngest grains to the oldest log
  // age, each step the smallest error of the grains within 3 errors of the
  // point (the likelihood's features there are no narrower), or of the
  // next grain in a gap, and never past the start of a grain's 3 errors;
  // never more than kMostSteps over the range, and then with the log ages
  // of the grains more precise than that.
  void make_grid() {
    struct Edge {
      double at;
      bool opens;
      std::size_t grain;
    };
    std::vector<Edge> edges;
    double from = upper_[0];
    for (std::size_t i = 0; i < ll_.z.size(); ++i) {
      edges.push_back({ll_.z[i] - 3 * ll_.s[i], true, i});
      edges.push_back({ll_.z[i] + 3 * ll_.s[i], false, i});
      from = std::min(from, ll_.z[i] - 3 * ll_.s[i]);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
      return a.at < b.at || (a.at == b.at && a.opens && !b.opens);
    });
    from = std::max(from, lower_[0]);
    const double to = upper_[0];
    const double least = (to - from) / kMostSteps;
    std::multiset<double> open;  // the errors of the grains about the point
    std::size_t next = 0;
    grid_.clear();
    for (double gamma = from; gamma < to;) {
      grid_.push_back(gamma);
      for (; next < edges.size() && edges[next].at <= gamma; ++next) {
        const double s = ll_.s[edges[next].grain];
        if (edges[next].opens) {
          open.insert(s);
        } else {
          open.erase(open.find(s));
        }
      }
      // Never past the start of the window of a grain more precise than the
      // step: the step lands on that edge.
      double step = to - gamma;
      if (!open.empty()) {
        step = *open.begin();
      } else if (next < edges.size()) {
        step = ll_.s[edges[next].grain];
      }
      for (std::size_t k = next; k < edges.size() && edges[k].at < gamma + step;
           ++k) {
        if (edges[k].opens && ll_.s[edges[k].grain] < step) {
          step = edges[k].at - gamma;
          break;
        }
      }
      gamma += std::max(step, least);
    }
    grid_.push_back(to);
    for (std::size_t i = 0; i < ll_.z.size(); ++i) {
      if (ll_.s[i] < 2 * least) grid_.push_back(ll_.z[i]);
    }
    std::sort(grid_.begin(), grid_.end());
    grid_.erase(std::unique(grid_.begin(), grid_.end()), grid_.end());
  }

  void profile() {
    make_grid();
    points_.clear();
    // The dispersion starts at the spread of all log ages.
    double mean = std::accumulate(ll_.z.begin(), ll_.z.end(), 0.0) /
                  static_cast<double>(ll_.z.size());
    double spread = 0;
    for (double v : ll_.z) spread += (v - mean) * (v - mean);
    spread = std::sqrt(spread / static_cast<double>(ll_.z.size()));
    start_log_sigma_ = std::clamp(std::log(std::max(spread, 1e-300)),
                                  kLogSigmaLow + 1, kLogSigmaHigh - 1);
    Search s{&ll_, true, 0, -kInf, {}};
    nlopt::opt opt = make_opt(2, s, {lower_[1], lower_[2]},
                              {upper_[1], upper_[2]}, 1e-6, 1e-4);
    scan(opt, s, 0, grid_.size() - 1);
  }

  // Branch and bound over grid points first..last, youngest first.
  void scan(nlopt::opt& opt, Search& s, std::size_t first, std::size_t last) {
    if (ll_.bound(grid_[first], grid_[last]) < best_) return;
    if (last - first < 4) {
      for (std::size_t k = first; k <= last; ++k) evaluate(opt, s, k);
      return;
    }
    const std::size_t middle = first + (last - first) / 2;
    scan(opt, s, first, middle);
    scan(opt, s, middle + 1, last);
  }

  // The profile at grid point k, from the better of the neighbour's
  // optimum (when the neighbour was evaluated) and a few fixed starts. The
  // likelihood over sigma and p can have a ridge at p = 0 or 1 and a
  // maximum inside: a climb that ends on such a ridge is followed by
  // climbs from the fixed start and from an even proportion.
  void evaluate(nlopt::opt& opt, Search& s, std::size_t k) {
    const double gamma = grid_[k];
    Vec3 fixed{};
    double top = -kInf;
    for (double p : {0.05, 0.5, 0.95}) {
      const Vec3 x{gamma, start_log_sigma_, p};
      const double v = ll_(x, nullptr);
      if (v > top || top == -kInf) {
        top = v;
        fixed = x;
      }
    }
    Vec3 start = fixed, other = fixed;
    if (!points_.empty() && points_.back().index + 1 == k) {
      const Vec3 warm{gamma, points_.back().x[1], points_.back().x[2]};
      (ll_(warm, nullptr) > top ? start : other) = warm;
    }
    s.gamma = gamma;
    s.best = -kInf;
    s.best_x = start;
    climb(opt, {start[1], start[2]});
    if (s.best_x[2] <= kAtEnd || s.best_x[2] >= 1 - kAtEnd) {
      const double log_sigma = s.best_x[1];
      if (other != start) climb(opt, {other[1], other[2]});
      climb(opt, {log_sigma, 0.5});
    }
    if (!(s.best > -kInf)) return;
    points_.push_back({k, s.best, s.best_x});
    best_ = std::max(best_, s.best);
  }

  // The profile's local maxima within the margin of its best, best first,
  // each with its neighbours' optima and an even proportion: at one gamma
  // the likelihood may have a ridge at p = 0 and another at p = 1, and the
  // maximum between them.
  std::vector<Vec3> maxima() const {
    double top = -kInf;
    for (const ProfilePoint& q : points_) top = std::max(top, q.value);
    auto adjacent = [&](std::size_t j, std::size_t k) {
      return points_[j].index + 1 == points_[k].index;
    };
    std::vector<std::pair<double, std::size_t>> found;
    for (std::size_t j = 0; j < points_.size(); ++j) {
      const ProfilePoint& q = points_[j];
      bool left =
          j == 0 || !adjacent(j - 1, j) || points_[j - 1].value <= q.value;
      bool right = j + 1 == points_.size() || !adjacent(j, j + 1) ||
                   points_[j + 1].value < q.value;
      if (left && right && q.value >= top - kRefineMargin)
        found.emplace_back(q.value, j);
    }
    std::stable_sort(
        found.begin(), found.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Vec3> starts;
    for (const auto& f : found) {
      const std::size_t j = f.second;
      const Vec3& x = points_[j].x;
      starts.push_back(x);
      starts.push_back({x[0], x[1], 0.5});
      if (j > 0 && adjacent(j - 1, j)) starts.push_back(points_[j - 1].x);
      if (j + 1 < points_.size() && adjacent(j, j + 1))
        starts.push_back(points_[j + 1].x);
    }
    return starts;
  }

  const LogLikelihood& ll_;
  Vec3 lower_{}, upper_{}, x_{};
  std::vector<double> grid_;
  std::vector<ProfilePoint> points_;
  double best_ = -kInf;
  double start_log_sigma_ = 0;
};

// Errors below this share of the age make features of the likelihood too
// narrow for the arithmetic on log ages (a few thousand units in their
// last place): no lab's grain is that precise.
constexpr double kLeastRelativeError = 1e-12;

std::optional<LogLikelihood> log_ages(const MdaSample& s, std::string* why) {
  if (s.size() < 3) return std::nullopt;
  LogLikelihood ll;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Log ages need ages above 0.
    if (!(s.age[i] > 0)) return std::nullopt;
    const double error = s.sigma[i] / s.age[i];
    if (!(error >= kLeastRelativeError)) {
      if (why != nullptr) {
        *why = "the grain of line " + std::to_string(s.line[i]) +
               " has an error below 1e-12 of its age, too small for the "
               "model's arithmetic on log ages";
      }
      return std::nullopt;
    }
    ll.add(std::log(s.age[i]), error);
  }
  return ll;
}

// The standard error of gamma from the observed information over the
// parameters the bounds leave free; a proportion means nothing once the
// dispersion is nil. Empty where the information is not positive definite.
std::optional<double> gamma_error(const LogLikelihood& ll, const Vec3& at,
                                  const Vec3& lower, const Vec3& upper) {
  const double min_s = *std::min_element(ll.s.begin(), ll.s.end());
  // Never below a few units in the last place of gamma, where a subnormal
  // error would leave the difference nil.
  const Vec3 step{
      std::max(1e-3 * min_s, 1e-14 * std::max(1.0, std::fabs(at[0]))), 1e-4,
      std::min({1e-4, 0.5 * at[2], 0.5 * (1 - at[2])})};
  std::vector<std::size_t> keep{0};
  auto at_bound = [&](std::size_t k) {
    const double near = k == 2 ? kAtEnd : 1e-6;
    return at[k] - lower[k] <= near || upper[k] - at[k] <= near;
  };
  bool no_dispersion = at_bound(1) && at[1] < 0;
  if (!at_bound(1)) keep.push_back(1);
  if (!at_bound(2) && !no_dispersion) keep.push_back(2);
  const auto m = static_cast<Eigen::Index>(keep.size());
  Eigen::MatrixXd info(m, m);
  for (Eigen::Index j = 0; j < m; ++j) {
    std::size_t kj = keep[static_cast<std::size_t>(j)];
    Vec3 up = at, down = at, g_up{}, g_down{};
    up[kj] += step[kj];
    down[kj] -= step[kj];
    ll(up, &g_up);
    ll(down, &g_down);
    for (Eigen::Index i = 0; i < m; ++i) {
      std::size_t ki = keep[static_cast<std::size_t>(i)];
      info(i, j) = -(g_up[ki] - g_down[ki]) / (up[kj] - down[kj]);
    }
  }
  info = (0.5 * (info + info.transpose())).eval();
  if (!info.allFinite()) return std::nullopt;
  Eigen::LLT<Eigen::MatrixXd> llt(info);
  if (llt.info() != Eigen::Success) return std::nullopt;
  Eigen::MatrixXd covariance = llt.solve(Eigen::MatrixXd::Identity(m, m));
  const double se = std::sqrt(covariance(0, 0));
  if (!std::isfinite(se)) return std::nullopt;
  return se;
}

}  // namespace

std::optional<MlaFit> fit_minimum_age_model(const MdaSample& s) {
  std::optional<LogLikelihood> ll = log_ages(s, nullptr);
  if (!ll) return std::nullopt;
  return MinimumAgeFit(*ll).run();
}

MdaResult minimum_age_model(const MdaSample& s) {
  MdaResult r;
  std::optional<LogLikelihood> ll = log_ages(s, &r.note);
  if (!ll) return r;
  MinimumAgeFit search(*ll);
  const MlaFit fit = search.run();
  std::optional<double> se_gamma;
  if (fit.boundary == MlaBoundary::OnePopulation) {
    // The weighted mean's own error.
    double sum_w = 0;
    for (double v : ll->s2) sum_w += 1 / v;
    se_gamma = 1 / std::sqrt(sum_w);
  } else {
    se_gamma = gamma_error(*ll, search.x(), search.lower(), search.upper());
  }
  r.found = true;
  r.age = std::exp(fit.gamma);
  if (se_gamma) {
    // Back to age by the delta method; the interval from the log scale.
    r.se = r.age * *se_gamma;
    r.lo = std::exp(fit.gamma - kZ95 * *se_gamma);
    r.hi = std::exp(fit.gamma + kZ95 * *se_gamma);
  }
  if (fit.boundary == MlaBoundary::OnePopulation) {
    r.note =
        "the grains are one population: the likelihood is greatest at the "
        "model's boundary (no dispersion about the minimum), so the age is "
        "the weighted mean of the log ages";
  } else if (fit.boundary == MlaBoundary::NoneAtMinimum) {
    r.note =
        "the likelihood is greatest at the model's boundary with no grain at "
        "the minimum itself (proportion 0): the age is the lower edge of the "
        "grains' spread, younger than the grains";
  }
  r.grains.resize(s.size());
  std::iota(r.grains.begin(), r.grains.end(), std::size_t{0});
  return r;
}

}  // namespace statistics
