#include "statistics/unmix_fits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "statistics/unmix_qp.h"
#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// How far past its bound a point of the optimal set may lie: the set of a
// linear program is taken at its proven optimum, within the rounding of
// the weights to doubles.
constexpr double kFaceSlack = 1e-14;

// Columns 0 .. k-1 are the weights, in [0, 1], summing to 1.
LinearProgram on_simplex(Index k, Index extra) {
  LinearProgram lp;
  const auto n = static_cast<std::size_t>(k + extra);
  lp.cost.assign(n, 0);
  lp.lower.assign(n, 0);
  lp.upper.assign(n, kNoBound);
  for (Index j = 0; j < k; ++j) lp.upper[static_cast<std::size_t>(j)] = 1;
  LinearRow sum;
  for (Index j = 0; j < k; ++j) sum.terms.push_back({static_cast<int>(j), 1.0});
  sum.lower = sum.upper = 1;
  lp.rows.push_back(std::move(sum));
  return lp;
}

LinearRow row_of(const MatrixXd& g, Index i, double lower, double upper) {
  LinearRow row;
  for (Index j = 0; j < g.cols(); ++j)
    row.terms.push_back({static_cast<int>(j), g(i, j)});
  row.lower = lower;
  row.upper = upper;
  return row;
}

VectorXd head(const std::vector<double>& x, Index k) {
  VectorXd w(k);
  for (Index j = 0; j < k; ++j) w(j) = x[static_cast<std::size_t>(j)];
  return w;
}

// The quadratic program over the simplex: w >= 0 and sum w = 1 in the
// first k of n variables.
QuadraticProgram simplex_program(Index k, Index n) {
  QuadraticProgram qp;
  qp.q = MatrixXd::Zero(n, n);
  qp.p = VectorXd::Zero(n);
  qp.e_rows = MatrixXd::Zero(1, n);
  qp.e_rows.leftCols(k).setOnes();
  qp.e = VectorXd::Ones(1);
  qp.a_rows = -MatrixXd::Identity(n, n);
  qp.a = VectorXd::Zero(n);
  return qp;
}

// Rows appended to the inequalities: g x <= upper.
void add_rows(QuadraticProgram& qp, const MatrixXd& g, const VectorXd& upper) {
  const Index old = qp.a_rows.rows();
  qp.a_rows.conservativeResize(old + g.rows(), Eigen::NoChange);
  qp.a_rows.bottomRows(g.rows()).setZero();
  qp.a_rows.block(old, 0, g.rows(), g.cols()) = g;
  qp.a.conservativeResize(old + g.rows());
  qp.a.tail(g.rows()) = upper;
}

// Least squares ||target - g w||^2 in the first columns.
void least_squares(QuadraticProgram& qp, const MatrixXd& g,
                   const VectorXd& target) {
  const Index k = g.cols();
  qp.q.topLeftCorner(k, k) = 2 * g.transpose() * g;
  qp.p.head(k) = -2 * g.transpose() * target;
}

// Of several optima, the one nearest the sink in least squares: the tie
// rule of every linear program. `start` is an optimum.
VectorXd tie_break(QuadraticProgram qp, const MatrixXd& g,
                   const VectorXd& target, const VectorXd& start) {
  least_squares(qp, g, target);
  return solve_quadratic_program(qp, start).x;
}

// The certificate asked of a floating-point linear program, in the units
// of the metric: glp_exact is called only where it is not met.
constexpr double kProof = 1e-11;

// Both distribution-function programs by their duals, whose K + 1 or K + 2
// rows make a small basis however many grains there are: with y = a - b,
// a, b >= 0, one multiplier pair a point,
//   max F_sink'y + mu  subject to  G'y + mu <= 0 (one row a source), and
//   ks:     sum (a + b) <= 1            (the multiplier of t)
//   kuiper: sum a <= 1, sum b <= 1      (those of u and v);
// the weights are the source rows' multipliers.
double kuiper_v(const CdfColumns& c, const VectorXd& w);
VectorXd weights_of(const LinearSolution& s, Index k);

LinearSolution distribution_dual(const CdfColumns& c, bool kuiper) {
  const Index k = c.sources.cols(), m = c.sources.rows();
  const auto columns = static_cast<std::size_t>(2 * m + 1);
  LinearProgram lp;
  lp.maximise = true;
  lp.cost.assign(columns, 0);
  lp.lower.assign(columns, 0);
  lp.upper.assign(columns, kNoBound);
  const int mu = static_cast<int>(2 * m);
  lp.lower[static_cast<std::size_t>(mu)] = -kNoBound;
  lp.cost[static_cast<std::size_t>(mu)] = 1;
  for (Index i = 0; i < m; ++i) {
    lp.cost[static_cast<std::size_t>(2 * i)] = c.sink(i);
    lp.cost[static_cast<std::size_t>(2 * i + 1)] = -c.sink(i);
  }
  for (Index j = 0; j < k; ++j) {
    LinearRow row;
    for (Index i = 0; i < m; ++i) {
      row.terms.push_back({static_cast<int>(2 * i), c.sources(i, j)});
      row.terms.push_back({static_cast<int>(2 * i + 1), -c.sources(i, j)});
    }
    row.terms.push_back({mu, 1.0});
    row.upper = 0;
    lp.rows.push_back(std::move(row));
  }
  LinearRow a, b;
  a.upper = b.upper = 1;
  for (Index i = 0; i < m; ++i) {
    a.terms.push_back({static_cast<int>(2 * i), 1.0});
    (kuiper ? b : a).terms.push_back({static_cast<int>(2 * i + 1), 1.0});
  }
  lp.rows.push_back(std::move(a));
  if (kuiper) lp.rows.push_back(std::move(b));
  // Proven where the metric at the weights meets the dual's value.
  return solve_linear_program(lp, [&](const LinearSolution& s) {
    const VectorXd w = weights_of(s, k);
    double found = kuiper ? kuiper_v(c, w)
                          : (c.sink - c.sources * w).cwiseAbs().maxCoeff();
    return found - s.objective <= kProof;
  });
}

// The weights the multipliers of the first k rows give.
VectorXd weights_of(const LinearSolution& s, Index k) {
  VectorXd w(k);
  for (Index j = 0; j < k; ++j)
    w(j) = std::abs(s.row_dual[static_cast<std::size_t>(j)]);
  if (w.sum() > 0) w /= w.sum();
  return w;
}

double kuiper_v(const CdfColumns& c, const VectorXd& w) {
  const VectorXd d = c.sink - c.sources * w;
  return std::max(0.0, d.maxCoeff()) + std::max(0.0, -d.minCoeff());
}

// ks: min t subject to -t <= F_sink - G w <= t.
FitSolution fit_ks(const CdfColumns& c) {
  const Index k = c.sources.cols(), m = c.sources.rows();
  LinearSolution s = distribution_dual(c, false);
  const VectorXd start = weights_of(s, k);
  // The dual's value bounds D from below; the set of optima is taken at the
  // D of the weights found, a hair above it.
  const double found = (c.sink - c.sources * start).cwiseAbs().maxCoeff();
  const double bound = std::max(found, s.objective) + kFaceSlack;

  // Step 2: the optimal set is |F_sink - G w| <= t*.
  FitSolution out;
  out.optima = on_simplex(k, 0);
  for (Index i = 0; i < m; ++i)
    out.optima.rows.push_back(
        row_of(c.sources, i, c.sink(i) - bound, c.sink(i) + bound));
  QuadraticProgram qp = simplex_program(k, k);
  add_rows(qp, c.sources, c.sink.array() + bound);
  add_rows(qp, -c.sources, -c.sink.array() + bound);
  out.w = tie_break(qp, c.sources, c.sink, start);
  out.gap = std::abs((c.sink - c.sources * out.w).cwiseAbs().maxCoeff() -
                     s.objective);
  return out;
}

// Kuiper's V = max(F_sink - G w, 0) + max(G w - F_sink, 0): min u + v
// subject to F_sink - G w <= u, G w - F_sink <= v, u, v >= 0.
FitSolution fit_kuiper(const CdfColumns& c) {
  const Index k = c.sources.cols(), m = c.sources.rows();
  const Index u = k, v = k + 1;
  LinearSolution s = distribution_dual(c, true);
  const VectorXd w0 = weights_of(s, k);
  const double bound = std::max(kuiper_v(c, w0), s.objective) + kFaceSlack;

  // Step 2: the optimal set over (w, u, v), u and v free within it.
  FitSolution out;
  out.optima = on_simplex(k, 2);
  for (Index i = 0; i < m; ++i) {
    LinearRow above = row_of(c.sources, i, c.sink(i), kNoBound);
    above.terms.push_back({static_cast<int>(u), 1.0});
    LinearRow below = row_of(c.sources, i, -kNoBound, c.sink(i));
    below.terms.push_back({static_cast<int>(v), -1.0});
    out.optima.rows.push_back(std::move(above));
    out.optima.rows.push_back(std::move(below));
  }
  LinearRow total;
  total.terms = {{static_cast<int>(u), 1.0}, {static_cast<int>(v), 1.0}};
  total.upper = bound;
  out.optima.rows.push_back(total);

  QuadraticProgram qp = simplex_program(k, k + 2);
  MatrixXd above = MatrixXd::Zero(m, k + 2), below = MatrixXd::Zero(m, k + 2);
  above.leftCols(k) = -c.sources;
  above.col(u).setConstant(-1);
  below.leftCols(k) = c.sources;
  below.col(v).setConstant(-1);
  add_rows(qp, above, -c.sink);
  add_rows(qp, below, c.sink);
  MatrixXd sum = MatrixXd::Zero(1, k + 2);
  sum(0, u) = sum(0, v) = 1;
  add_rows(qp, sum, VectorXd::Constant(1, bound));
  VectorXd start(k + 2);
  start.head(k) = w0;
  const VectorXd diff = c.sink - c.sources * w0;
  start(u) = std::max(0.0, diff.maxCoeff());
  start(v) = std::max(0.0, -diff.minCoeff());
  MatrixXd g = MatrixXd::Zero(m, k + 2);
  g.leftCols(k) = c.sources;
  out.w = tie_break(qp, g, c.sink, start).head(k);
  out.gap = std::abs(kuiper_v(c, out.w) - s.objective);
  return out;
}

// The rows where the sink or a source has mass; the others add nothing.
std::vector<Index> rows_with_mass(const DensityColumns& d) {
  std::vector<Index> rows;
  for (Index i = 0; i < d.sink_mass.size(); ++i) {
    if (d.sink_mass(i) != 0 || d.sources_mass.row(i).cwiseAbs().maxCoeff() != 0)
      rows.push_back(i);
  }
  return rows;
}

// The sources' and the sink's masses on those rows.
struct Gathered {
  MatrixXd g;
  VectorXd f;
};

Gathered gather(const DensityColumns& d, const std::vector<Index>& rows) {
  const auto n = static_cast<Index>(rows.size());
  Gathered out{MatrixXd(n, d.sources_mass.cols()), VectorXd(n)};
  for (Index i = 0; i < n; ++i) {
    out.g.row(i) = d.sources_mass.row(rows[static_cast<std::size_t>(i)]);
    out.f(i) = d.sink_mass(rows[static_cast<std::size_t>(i)]);
  }
  return out;
}

// Likeness 1 - sum |f - G w| / 2 is greatest at the least sum |f - G w|, an
// L1 regression, solved by its dual: max f'y + z subject to G'y + z <= 0,
// -1 <= y <= 1, whose K rows' multipliers are the weights.
FitSolution fit_likeness(const DensityColumns& d) {
  Gathered on = gather(d, rows_with_mass(d));
  MatrixXd& g = on.g;
  VectorXd& f = on.f;
  const Index n = g.rows(), k = g.cols();
  // The masses scaled to a greatest of 1, which the simplex's tolerances
  // are made for; the gap is scaled back.
  const double scale =
      std::max({f.maxCoeff(), g.size() > 0 ? g.maxCoeff() : 0.0, 1e-300});
  f /= scale;
  g /= scale;
  LinearProgram dual;
  dual.maximise = true;
  dual.boxed = true;
  dual.cost.assign(static_cast<std::size_t>(n + 1), 0);
  dual.lower.assign(static_cast<std::size_t>(n + 1), -1);
  dual.upper.assign(static_cast<std::size_t>(n + 1), 1);
  for (Index i = 0; i < n; ++i) dual.cost[static_cast<std::size_t>(i)] = f(i);
  dual.cost[static_cast<std::size_t>(n)] = 1;
  dual.lower[static_cast<std::size_t>(n)] = -kNoBound;
  dual.upper[static_cast<std::size_t>(n)] = kNoBound;
  for (Index j = 0; j < k; ++j) {
    LinearRow row;
    for (Index i = 0; i < n; ++i)
      row.terms.push_back({static_cast<int>(i), g(i, j)});
    row.terms.push_back({static_cast<int>(n), 1.0});
    row.upper = 0;
    dual.rows.push_back(std::move(row));
  }
  LinearSolution s = solve_linear_program(dual, [&](const LinearSolution& s) {
    const VectorXd w = weights_of(s, k);
    return 0.5 * scale * ((f - g * w).cwiseAbs().sum() - s.objective) <= kProof;
  });
  const double least = s.objective;
  VectorXd start = weights_of(s, k);

  // Step 2: the optimal set, by complementary slackness with the dual's
  // optimum: where y = 1 the model lies at or below the sink, where y = -1
  // at or above it, between them on it; a source whose row is slack has
  // weight 0.
  FitSolution out;
  out.optima = on_simplex(k, 0);
  QuadraticProgram qp = simplex_program(k, k);
  const VectorXd y = head(s.x, n);
  const double z = s.x[static_cast<std::size_t>(n)];
  const VectorXd slack = g.transpose() * y + VectorXd::Constant(k, z);
  // A row's sum of thousands of terms is good to a few parts in 1e16 of
  // the terms' size.
  const VectorXd size = g.cwiseAbs().transpose() * y.cwiseAbs() +
                        VectorXd::Constant(k, std::abs(z));
  for (Index j = 0; j < k; ++j) {
    if (slack(j) < -1e-9 * size(j)) {
      out.optima.upper[static_cast<std::size_t>(j)] = 0;
      MatrixXd only = MatrixXd::Zero(1, k);
      only(0, j) = 1;
      add_rows(qp, only, VectorXd::Zero(1));
      start(j) = 0;
    }
  }
  if (start.sum() > 0) start /= start.sum();
  MatrixXd sides(2 * n, k);
  VectorXd limits(2 * n);
  Index taken = 0;
  for (Index i = 0; i < n; ++i) {
    double lower = y(i) < 1 ? f(i) - kFaceSlack : -kNoBound;
    double upper = y(i) > -1 ? f(i) + kFaceSlack : kNoBound;
    out.optima.rows.push_back(row_of(g, i, lower, upper));
    if (std::isfinite(upper)) {
      sides.row(taken) = g.row(i);
      limits(taken++) = upper;
    }
    if (std::isfinite(lower)) {
      sides.row(taken) = -g.row(i);
      limits(taken++) = -lower;
    }
  }
  add_rows(qp, sides.topRows(taken), limits.head(taken));
  out.w = tie_break(qp, g, f, start);
  out.gap = std::abs(0.5 * scale * ((f - g * out.w).cwiseAbs().sum() - least));
  return out;
}

// The optimal set of a metric that is strictly convex (or concave) in the
// model's values on `rows`: every w with the same model there.
LinearProgram same_model(const MatrixXd& g, const VectorXd& w) {
  const Index k = g.cols();
  LinearProgram lp = on_simplex(k, 0);
  const VectorXd model = g * w;
  const double slack = 1e-9 * std::max(model.cwiseAbs().maxCoeff(), 1e-300);
  for (Index i = 0; i < g.rows(); ++i)
    lp.rows.push_back(row_of(g, i, model(i) - slack, model(i) + slack));
  return lp;
}

// Least squares on the simplex: cvm's sums and l2's masses.
FitSolution fit_least_squares(const MatrixXd& g, const VectorXd& target) {
  const Index k = g.cols();
  QuadraticProgram qp = simplex_program(k, k);
  least_squares(qp, g, target);
  QuadraticSolution s =
      solve_quadratic_program(qp, VectorXd::Constant(k, 1.0 / double(k)));
  FitSolution out;
  out.w = s.x;
  out.gap = s.kkt;
  out.optima = same_model(g, out.w);
  return out;
}

// r does not change with the scale of w: with a and B the sink's and the
// sources' densities less their means and c = B'a, the greatest r has the
// least |B x|^2 subject to c'x = 1, x >= 0, and w = x / sum x.
FitSolution fit_r2(const DensityColumns& d, const std::string& label) {
  const Index k = d.sources_density.cols();
  const VectorXd a = d.sink_density.array() - d.sink_density.mean();
  MatrixXd b = d.sources_density;
  b.rowwise() -= b.colwise().mean();
  const VectorXd c = b.transpose() * a;
  Index best = 0;
  c.maxCoeff(&best);
  if (!(c(best) > 0)) {
    throw suite::Error("no mixture of the sources correlates positively with " +
                       label +
                       ": r2 has no fit there; fit another metric (likeness, "
                       "similarity or l2)");
  }
  QuadraticProgram qp;
  qp.q = 2 * b.transpose() * b;
  qp.p = VectorXd::Zero(k);
  qp.e_rows = c.transpose();
  qp.e = VectorXd::Ones(1);
  qp.a_rows = -MatrixXd::Identity(k, k);
  qp.a = VectorXd::Zero(k);
  VectorXd start = VectorXd::Zero(k);
  start(best) = 1 / c(best);
  QuadraticSolution s = solve_quadratic_program(qp, start);
  FitSolution out;
  out.w = s.x / s.x.sum();
  out.gap = s.kkt;
  // The same r: B w a positive multiple of B w*.
  out.optima = on_simplex(k, 1);
  const VectorXd model = b * out.w;
  const double slack = 1e-9 * std::max(model.cwiseAbs().maxCoeff(), 1e-300);
  for (Index i = 0; i < b.rows(); ++i) {
    LinearRow row = row_of(b, i, -slack, slack);
    row.terms.push_back({static_cast<int>(k), -model(i)});
    out.optima.rows.push_back(std::move(row));
  }
  return out;
}

// Similarity sum sqrt(f_i (G w)_i) is concave in w: Newton's steps, each the
// quadratic model's maximum over the simplex, then a line search; the
// Frank-Wolfe gap max_k grad_k - grad'w bounds the distance to the optimum.
FitSolution fit_similarity(const DensityColumns& d) {
  std::vector<Index> rows;
  for (Index i = 0; i < d.sink_mass.size(); ++i) {
    if (d.sink_mass(i) > 0 && d.sources_mass.row(i).maxCoeff() > 0)
      rows.push_back(i);
  }
  const Gathered on = gather(d, rows);
  const MatrixXd& g = on.g;
  const VectorXd root = on.f.cwiseSqrt();
  const Index k = g.cols();
  auto value = [&](const VectorXd& w) {
    return root.dot((g * w).cwiseMax(0.0).cwiseSqrt());
  };
  constexpr double kTiny = 1e-300;
  VectorXd w = VectorXd::Constant(k, 1.0 / double(k));
  double gap = std::numeric_limits<double>::infinity();
  for (int step = 0; step < 200; ++step) {
    const VectorXd h = (g * w).cwiseMax(kTiny);
    const VectorXd s = h.cwiseSqrt();
    const VectorXd grad = g.transpose() * (0.5 * root.cwiseQuotient(s));
    gap = grad.maxCoeff() - grad.dot(w);
    if (gap <= 1e-13) break;
    const VectorXd curve =
        0.25 * root.cwiseQuotient(h.cwiseProduct(s));  // -Hessian's weights
    QuadraticProgram qp = simplex_program(k, k);
    qp.q = g.transpose() * curve.asDiagonal() * g;
    qp.q.diagonal().array() +=
        1e-12 * std::max(qp.q.diagonal().maxCoeff(), 1e-300);
    qp.p = -grad - qp.q * w;
    VectorXd target = solve_quadratic_program(qp, w).x;
    VectorXd dir = target - w;
    double slope = grad.dot(dir);
    if (!(slope > 0)) {
      // The Frank-Wolfe vertex, where the model's step gains nothing.
      Index vertex = 0;
      grad.maxCoeff(&vertex);
      dir = -w;
      dir(vertex) += 1;
      slope = grad.dot(dir);
    }
    const double now = value(w);
    double alpha = 1;
    while (alpha > 1e-12 && value(w + alpha * dir) < now + 1e-4 * alpha * slope)
      alpha /= 2;
    if (!(alpha > 1e-12)) break;
    w += alpha * dir;
    w = w.cwiseMax(0.0);
    w /= w.sum();
  }
  FitSolution out;
  out.w = w;
  out.gap = gap;
  out.optima = same_model(g, w);
  return out;
}

// The share of a sorted sample at or below x.
double ecdf(const std::vector<double>& sorted, double x) {
  auto at = std::upper_bound(sorted.begin(), sorted.end(), x);
  return static_cast<double>(at - sorted.begin()) /
         static_cast<double>(sorted.size());
}

}  // namespace

namespace {

// Each sorted sample's distribution function at the points, a column each.
MatrixXd ecdf_columns(const std::vector<std::vector<double>>& samples,
                      const std::vector<double>& points) {
  MatrixXd out(static_cast<Index>(points.size()),
               static_cast<Index>(samples.size()));
  for (Index i = 0; i < out.rows(); ++i) {
    for (Index j = 0; j < out.cols(); ++j)
      out(i, j) = ecdf(samples[static_cast<std::size_t>(j)],
                       points[static_cast<std::size_t>(i)]);
  }
  return out;
}

}  // namespace

// The distribution functions of the sink and of each source at every
// distinct value of their pooled grains, where each may step.
CdfColumns cdf_columns(const std::vector<std::vector<double>>& sources,
                       const std::vector<double>& sink) {
  std::vector<double> points = sink;
  for (const auto& v : sources) points.insert(points.end(), v.begin(), v.end());
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return {ecdf_columns(sources, points), ecdf_columns({sink}, points).col(0)};
}

// The one-sample Cramer-von Mises sums: the model's distribution at each of
// the sink's n sorted grains against (2i - 1) / 2n.
CvmColumns cvm_columns(const std::vector<std::vector<double>>& sources,
                       const std::vector<double>& sink) {
  CvmColumns c;
  const auto n = static_cast<Index>(sink.size());
  c.target.resize(n);
  for (Index i = 0; i < n; ++i)
    c.target(i) = static_cast<double>(2 * i + 1) / static_cast<double>(2 * n);
  c.sources = ecdf_columns(sources, sink);
  c.constant = 1.0 / (12.0 * static_cast<double>(n));
  return c;
}

FitSolution solve_fit(const FitProblem& p) {
  switch (p.metric) {
    case UnmixMetric::Ks:
      return fit_ks(*p.cdf);
    case UnmixMetric::Kuiper:
      return fit_kuiper(*p.cdf);
    case UnmixMetric::Cvm:
      return fit_least_squares(p.cvm->sources, p.cvm->target);
    case UnmixMetric::Likeness:
      return fit_likeness(*p.density);
    case UnmixMetric::Similarity:
      return fit_similarity(*p.density);
    case UnmixMetric::R2:
      return fit_r2(*p.density, p.label);
    case UnmixMetric::L2:
      return fit_least_squares(p.density->sources_mass, p.density->sink_mass);
  }
  return {};
}

WeightRanges weight_ranges(const FitProblem&, const FitSolution& solution) {
  const auto k = static_cast<std::size_t>(solution.w.size());
  WeightRanges out;
  out.low.resize(k);
  out.high.resize(k);
  LinearProgram lp = solution.optima;
  for (std::size_t j = 0; j < k; ++j) {
    lp.cost.assign(lp.cost.size(), 0);
    lp.cost[j] = 1;
    for (bool most : {false, true}) {
      lp.maximise = most;
      double v = solve_linear_program(lp).objective;
      // The set is taken a hair wide: the weight found lies within it.
      double w = solution.w(static_cast<Eigen::Index>(j));
      (most ? out.high : out.low)[j] = most ? std::max(v, w) : std::min(v, w);
    }
  }
  return out;
}

}  // namespace statistics
