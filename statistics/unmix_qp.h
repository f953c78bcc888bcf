// The small convex quadratic programs of unmixing (a few variables, many
// linear constraints), solved by a primal active-set method and certified
// by their optimality conditions.
#pragma once

#include <Eigen/Dense>

namespace statistics {

// minimize 1/2 x'Qx + p'x  subject to  E x = e,  A x <= a, with Q symmetric
// positive semidefinite and the feasible set bounded.
struct QuadraticProgram {
  Eigen::MatrixXd q;
  Eigen::VectorXd p;
  Eigen::MatrixXd e_rows;  // E, one equality a row (may have no rows)
  Eigen::VectorXd e;
  Eigen::MatrixXd a_rows;  // A, one inequality a row
  Eigen::VectorXd a;
};

struct QuadraticSolution {
  Eigen::VectorXd x;
  // The largest violation of the optimality conditions at x: feasibility,
  // stationarity (Qx + p + E'mu + A'lambda = 0) and complementarity, with
  // lambda >= 0 on the active rows; 0 at an exact optimum.
  double kkt = 0;
  int iterations = 0;
};

// Starts from `start`, which must be feasible (to about 1e-12); throws
// suite::Error where the iterations do not end, which a bounded convex
// program never needs.
QuadraticSolution solve_quadratic_program(const QuadraticProgram& program,
                                          const Eigen::VectorXd& start);

}  // namespace statistics
