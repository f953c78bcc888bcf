#include "stats/scaling.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace stats {

namespace {

Eigen::MatrixXd distances(const Eigen::MatrixXd& points) {
  const Eigen::Index n = points.rows();
  Eigen::MatrixXd d = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = i + 1; j < n; ++j) {
      d(i, j) = d(j, i) = (points.row(i) - points.row(j)).norm();
    }
  }
  return d;
}

// Sums of squares of distances near 1e154 overflow: such maps are summed
// in units of their largest distance (others in units of 1, as they are).
double sum_unit(const Eigen::MatrixXd& m) {
  double largest = m.size() > 0 ? m.cwiseAbs().maxCoeff() : 0;
  return largest > 1e100 ? largest : 1;
}

double stress1(const Eigen::MatrixXd& d, const Eigen::MatrixXd& target) {
  double misfit = 0, scale = 0;
  const double unit = std::max(sum_unit(d), sum_unit(target));
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    for (Eigen::Index j = i + 1; j < d.rows(); ++j) {
      double e = d(i, j) / unit - target(i, j) / unit;
      misfit += e * e;
      scale += (d(i, j) / unit) * (d(i, j) / unit);
    }
  }
  return scale > 0 ? std::sqrt(misfit / scale) : 0;
}

// Pool-adjacent-violators: the least-squares non-decreasing fit to y.
std::vector<double> monotone_fit(const std::vector<double>& y) {
  std::vector<double> level;
  std::vector<std::size_t> width;
  for (double v : y) {
    level.push_back(v);
    width.push_back(1);
    while (level.size() > 1 && level[level.size() - 2] > level.back()) {
      std::size_t w = width.back() + width[width.size() - 2];
      double pooled = (level.back() * static_cast<double>(width.back()) +
                       level[level.size() - 2] *
                           static_cast<double>(width[width.size() - 2])) /
                      static_cast<double>(w);
      level.pop_back();
      width.pop_back();
      level.back() = pooled;
      width.back() = w;
    }
  }
  std::vector<double> fit;
  for (std::size_t k = 0; k < level.size(); ++k)
    fit.insert(fit.end(), width[k], level[k]);
  return fit;
}

struct PairIndex {
  Eigen::Index i, j;
};

// Every pair i < j in the order of the dissimilarities, once for all steps.
std::vector<PairIndex> pairs_by_dissimilarity(const Eigen::MatrixXd& delta) {
  std::vector<PairIndex> pairs;
  for (Eigen::Index i = 0; i < delta.rows(); ++i)
    for (Eigen::Index j = i + 1; j < delta.rows(); ++j) pairs.push_back({i, j});
  std::stable_sort(pairs.begin(), pairs.end(), [&](PairIndex a, PairIndex b) {
    return delta(a.i, a.j) < delta(b.i, b.j);
  });
  return pairs;
}

// The disparities: the distances fitted to the order of the
// dissimilarities, tied dissimilarities taken in the order of their
// distances, scaled so that their squares sum as the dissimilarities' do:
// a fixed size, so that the map cannot shrink towards a point step by step.
Eigen::MatrixXd disparities(const Eigen::MatrixXd& delta,
                            std::vector<PairIndex>& pairs,
                            const Eigen::MatrixXd& d) {
  for (std::size_t start = 0, end; start < pairs.size(); start = end) {
    double tie = delta(pairs[start].i, pairs[start].j);
    end = start + 1;
    while (end < pairs.size() && delta(pairs[end].i, pairs[end].j) == tie)
      ++end;
    if (end - start > 1) {
      std::sort(
          pairs.begin() + static_cast<std::ptrdiff_t>(start),
          pairs.begin() + static_cast<std::ptrdiff_t>(end),
          [&](PairIndex a, PairIndex b) { return d(a.i, a.j) < d(b.i, b.j); });
    }
  }
  std::vector<double> ordered;
  ordered.reserve(pairs.size());
  for (PairIndex p : pairs) ordered.push_back(d(p.i, p.j));
  std::vector<double> fit = monotone_fit(ordered);
  double fit_squares = 0, size_squares = 0;
  for (std::size_t k = 0; k < fit.size(); ++k) {
    fit_squares += fit[k] * fit[k];
    double size = delta(pairs[k].i, pairs[k].j);
    size_squares += size * size;
  }
  double scale = fit_squares > 0 ? std::sqrt(size_squares / fit_squares) : 0;
  Eigen::MatrixXd target = Eigen::MatrixXd::Zero(d.rows(), d.rows());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    target(pairs[k].i, pairs[k].j) = target(pairs[k].j, pairs[k].i) =
        fit[k] * scale;
  }
  return target;
}

// The Guttman transform: the map that SMACOF's majorisation says lowers
// the raw stress against `target`.
Eigen::MatrixXd guttman(const Eigen::MatrixXd& points, const Eigen::MatrixXd& d,
                        const Eigen::MatrixXd& target) {
  const Eigen::Index n = points.rows();
  Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = 0; j < n; ++j) {
      if (i != j && d(i, j) > 0) b(i, j) = -target(i, j) / d(i, j);
    }
    b(i, i) = -b.row(i).sum();
  }
  return b * points / static_cast<double>(n);
}

}  // namespace

Scaling classical_scaling(const Eigen::MatrixXd& dissimilarity) {
  const Eigen::Index n = dissimilarity.rows();
  // Step 1: B = -1/2 J D^2 J, J the centring matrix.
  Eigen::MatrixXd squared = dissimilarity.cwiseProduct(dissimilarity);
  Eigen::MatrixXd centring =
      Eigen::MatrixXd::Identity(n, n) -
      Eigen::MatrixXd::Constant(n, n, 1.0 / static_cast<double>(n));
  Eigen::MatrixXd b = -0.5 * centring * squared * centring;
  // Step 2: its eigenvalues come in ascending order; the last two span the map.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(b);
  Scaling s;
  s.points = Eigen::MatrixXd::Zero(n, 2);
  for (int axis = 0; axis < 2 && axis < n; ++axis) {
    Eigen::Index k = n - 1 - axis;
    double value = solver.eigenvalues()(k);
    if (!(value > 0)) continue;
    Eigen::VectorXd v = solver.eigenvectors().col(k) * std::sqrt(value);
    Eigen::Index largest;
    v.cwiseAbs().maxCoeff(&largest);
    if (v(largest) < 0) v = -v;
    s.points.col(axis) = v;
  }
  // Step 3: stress-1 against the dissimilarities times the factor that
  // fits them best, so that a map that is only smaller than the
  // dissimilarities (as a plane map of many dimensions is) is not blamed.
  Eigen::MatrixXd d = distances(s.points);
  const double unit = std::max(sum_unit(d), sum_unit(dissimilarity));
  double cross = (d / unit).cwiseProduct(dissimilarity / unit).sum();
  double squares = (dissimilarity / unit).squaredNorm();
  s.stress = stress1(d, dissimilarity * (squares > 0 ? cross / squares : 0));
  return s;
}

Scaling nonmetric_scaling(const Eigen::MatrixXd& dissimilarity) {
  Scaling s = classical_scaling(dissimilarity);
  Eigen::MatrixXd d = distances(s.points);
  std::vector<PairIndex> pairs = pairs_by_dissimilarity(dissimilarity);
  Eigen::MatrixXd target = disparities(dissimilarity, pairs, d);
  s.stress = stress1(d, target);
  for (int step = 0; step < 1000; ++step) {
    Eigen::MatrixXd next = guttman(s.points, d, target);
    Eigen::MatrixXd next_d = distances(next);
    Eigen::MatrixXd next_target = disparities(dissimilarity, pairs, next_d);
    double next_stress = stress1(next_d, next_target);
    if (!(next_stress < s.stress)) break;
    bool settled = s.stress - next_stress < 1e-10;
    s.points = next;
    d = next_d;
    target = next_target;
    s.stress = next_stress;
    if (settled) break;
  }
  return s;
}

}  // namespace stats
