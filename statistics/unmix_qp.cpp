#include "statistics/unmix_qp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// A row counts as active within this much of its bound.
constexpr double kActive = 1e-12;

// The rows of the equalities and of the working set, one a row.
MatrixXd working_rows(const QuadraticProgram& qp,
                      const std::vector<Index>& working) {
  const Index n = qp.q.rows();
  MatrixXd c(qp.e_rows.rows() + static_cast<Index>(working.size()), n);
  c.topRows(qp.e_rows.rows()) = qp.e_rows;
  for (std::size_t i = 0; i < working.size(); ++i)
    c.row(qp.e_rows.rows() + static_cast<Index>(i)) = qp.a_rows.row(working[i]);
  return c;
}

Index rank_of(const MatrixXd& c) {
  if (c.rows() == 0) return 0;
  Eigen::FullPivHouseholderQR<MatrixXd> qr(c.transpose());
  qr.setThreshold(1e-10);
  return qr.rank();
}

// A basis of the directions that keep every working row as it is.
MatrixXd null_space(const MatrixXd& c, Index n) {
  if (c.rows() == 0) return MatrixXd::Identity(n, n);
  Eigen::FullPivHouseholderQR<MatrixXd> qr(c.transpose());
  qr.setThreshold(1e-10);
  const Index rank = qr.rank();
  MatrixXd q = qr.matrixQ();
  return q.rightCols(n - rank);
}

struct Step {
  VectorXd d;
  bool bounded = true;  // a full step of 1 reaches the subspace's minimum
};

// The step to the minimum over the working rows' subspace, or, where the
// objective is flat along a direction that descends, that direction.
Step subspace_step(const QuadraticProgram& qp, const MatrixXd& z,
                   const VectorXd& g) {
  Step step;
  step.d = VectorXd::Zero(qp.q.rows());
  if (z.cols() == 0) return step;
  const MatrixXd h = z.transpose() * qp.q * z;
  const VectorXd r = z.transpose() * g;
  Eigen::SelfAdjointEigenSolver<MatrixXd> eigen(h);
  const VectorXd& lambda = eigen.eigenvalues();
  const MatrixXd& v = eigen.eigenvectors();
  const VectorXd s = v.transpose() * r;
  const double scale = std::max(1.0, lambda.cwiseAbs().maxCoeff());
  const double flat = 1e-12 * scale;
  const double slope = 1e-13 * (1.0 + g.cwiseAbs().maxCoeff());
  VectorXd y = VectorXd::Zero(s.size());
  bool descent = false;
  for (Index i = 0; i < s.size(); ++i) {
    if (lambda(i) <= flat && std::abs(s(i)) > slope) descent = true;
  }
  for (Index i = 0; i < s.size(); ++i) {
    if (descent) {
      if (lambda(i) <= flat) y(i) = -s(i);
    } else if (lambda(i) > flat) {
      y(i) = -s(i) / lambda(i);
    }
  }
  step.d = z * (v * y);
  step.bounded = !descent;
  return step;
}

}  // namespace

QuadraticSolution solve_quadratic_program(const QuadraticProgram& qp,
                                          const VectorXd& start) {
  const Index n = qp.q.rows();
  const Index m = qp.a_rows.rows();
  const Index neq = qp.e_rows.rows();
  QuadraticSolution out;
  VectorXd x = start;

  // Step 1: the working set, the rows active at the start that are
  // independent of the ones taken.
  std::vector<Index> working;
  std::vector<char> in_working(static_cast<std::size_t>(m), 0);
  Index rank = rank_of(qp.e_rows);
  for (Index i = 0; i < m && rank < n; ++i) {
    if (std::abs(qp.a_rows.row(i).dot(x) - qp.a(i)) > kActive) continue;
    working.push_back(i);
    Index r = rank_of(working_rows(qp, working));
    if (r > rank) {
      rank = r;
      in_working[static_cast<std::size_t>(i)] = 1;
    } else {
      working.pop_back();
    }
  }

  // Step 2: minimise over the working set's subspace, step to the first row
  // met, or let go of the row whose multiplier is most negative.
  const int most = 1000 + 20 * static_cast<int>(m + n);
  VectorXd mu;
  // After a full step, x is the subspace's minimum (a further step would be
  // rounding alone).
  bool at_minimum = false;
  for (;; ++out.iterations) {
    if (out.iterations > most) {
      throw suite::Error("the quadratic program of the fit did not settle in " +
                         std::to_string(most) + " iterations");
    }
    const VectorXd g = qp.q * x + qp.p;
    const MatrixXd c = working_rows(qp, working);
    Step step;
    double size = 0;
    if (!at_minimum) {
      step = subspace_step(qp, null_space(c, n), g);
      size = step.d.cwiseAbs().maxCoeff();
    }
    if (at_minimum || !(size > 1e-13 * (1.0 + x.cwiseAbs().maxCoeff()))) {
      at_minimum = false;
      mu = c.rows() == 0
               ? VectorXd()
               : VectorXd(
                     c.transpose().completeOrthogonalDecomposition().solve(-g));
      // Of the rows whose multiplier is negative, the first in the
      // program's order (Bland's rule, so that degenerate steps never
      // cycle).
      Index drop = -1;
      const double negative = -1e-12 * (1.0 + g.cwiseAbs().maxCoeff());
      for (std::size_t i = 0; i < working.size(); ++i) {
        if (mu(neq + static_cast<Index>(i)) < negative &&
            (drop < 0 || working[i] < working[static_cast<std::size_t>(drop)]))
          drop = static_cast<Index>(i);
      }
      if (drop < 0) break;
      in_working[static_cast<std::size_t>(working[drop])] = 0;
      working.erase(working.begin() + drop);
      continue;
    }
    double alpha = step.bounded ? 1.0 : std::numeric_limits<double>::infinity();
    Index blocking = -1;
    const VectorXd ad = qp.a_rows * step.d;
    for (Index i = 0; i < m; ++i) {
      // A row the step hardly moves is not met: taking it would make the
      // working rows nearly dependent.
      if (in_working[static_cast<std::size_t>(i)] ||
          !(ad(i) > 1e-12 * qp.a_rows.row(i).cwiseAbs().maxCoeff() * size))
        continue;
      double room = std::max(0.0, qp.a(i) - qp.a_rows.row(i).dot(x));
      double reach = room / ad(i);
      if (reach < alpha) {
        alpha = reach;
        blocking = i;
      }
    }
    if (!std::isfinite(alpha)) {
      throw suite::Error("the quadratic program of the fit is unbounded");
    }
    x += alpha * step.d;
    at_minimum = blocking < 0 && step.bounded;
    if (blocking >= 0) {
      working.push_back(blocking);
      in_working[static_cast<std::size_t>(blocking)] = 1;
    }
  }

  // Step 3: the certificate, the conditions' largest violation.
  const VectorXd g = qp.q * x + qp.p;
  VectorXd residual = g;
  if (neq > 0) residual += qp.e_rows.transpose() * mu.head(neq);
  double kkt = 0;
  for (std::size_t i = 0; i < working.size(); ++i) {
    double lambda = std::max(0.0, mu(neq + static_cast<Index>(i)));
    residual += lambda * qp.a_rows.row(working[i]).transpose();
    kkt = std::max(kkt, std::abs(lambda * (qp.a_rows.row(working[i]).dot(x) -
                                           qp.a(working[i]))));
  }
  if (residual.size() > 0) kkt = std::max(kkt, residual.cwiseAbs().maxCoeff());
  if (neq > 0)
    kkt = std::max(kkt, (qp.e_rows * x - qp.e).cwiseAbs().maxCoeff());
  if (m > 0) kkt = std::max(kkt, (qp.a_rows * x - qp.a).maxCoeff());
  out.x = std::move(x);
  out.kkt = kkt;
  return out;
}

}  // namespace statistics
