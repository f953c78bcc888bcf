#include "statistics/unmix_lp.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "suite/error.h"

namespace statistics {

namespace {

struct ProblemDeleter {
  void operator()(glp_prob* p) const { glp_delete_prob(p); }
};

int bound_kind(double lower, double upper) {
  bool low = std::isfinite(lower), high = std::isfinite(upper);
  if (low && high) return lower == upper ? GLP_FX : GLP_DB;
  if (low) return GLP_LO;
  if (high) return GLP_UP;
  return GLP_FR;
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// The best of d * r for r in [lower, upper] towards the program's optimum
// side: the least for a minimum, the greatest for a maximum.
double extreme(double d, double lower, double upper, bool maximise) {
  if (d == 0) return 0;
  bool take_upper = (d < 0) != maximise;
  return d * (take_upper ? upper : lower);
}

// Weak duality: for any multipliers y, cost'x = (cost - A'y)'x + y'(A x),
// so the sum of each term's extreme over its box bounds every feasible x.
double dual_bound(const LinearProgram& lp, const std::vector<double>& y) {
  std::vector<double> reduced = lp.cost;
  double bound = 0;
  for (std::size_t i = 0; i < lp.rows.size(); ++i) {
    const LinearRow& row = lp.rows[i];
    for (const auto& [column, coefficient] : row.terms)
      reduced[static_cast<std::size_t>(column)] -= coefficient * y[i];
    bound += extreme(y[i], row.lower, row.upper, lp.maximise);
  }
  for (std::size_t j = 0; j < reduced.size(); ++j) {
    // Multipliers a hair off their bound leave terms of rounding size.
    double d = std::abs(reduced[j]) < 1e-15 ? 0 : reduced[j];
    bound += extreme(d, lp.lower[j], lp.upper[j], lp.maximise);
  }
  return bound;
}

double worst_violation(const LinearProgram& lp, const std::vector<double>& x) {
  double worst = 0;
  for (const LinearRow& row : lp.rows) {
    double r = 0;
    for (const auto& [column, coefficient] : row.terms)
      r += coefficient * x[static_cast<std::size_t>(column)];
    worst = std::max({worst, row.lower - r, r - row.upper});
  }
  for (std::size_t j = 0; j < x.size(); ++j)
    worst = std::max({worst, lp.lower[j] - x[j], x[j] - lp.upper[j]});
  return worst;
}

void read_solution(glp_prob* p, LinearSolution& out) {
  const int columns = glp_get_num_cols(p), rows = glp_get_num_rows(p);
  out.objective = glp_get_obj_val(p);
  out.x.resize(static_cast<std::size_t>(columns));
  for (int j = 0; j < columns; ++j)
    out.x[static_cast<std::size_t>(j)] = glp_get_col_prim(p, j + 1);
  out.row_dual.resize(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i)
    out.row_dual[static_cast<std::size_t>(i)] = glp_get_row_dual(p, i + 1);
}

}  // namespace

LinearSolution solve_linear_program(const LinearProgram& lp,
                                    const LinearProof& proof) {
  // GLPK's own terminal output is off in every thread that solves.
  glp_term_out(GLP_OFF);
  std::unique_ptr<glp_prob, ProblemDeleter> owner(glp_create_prob());
  glp_prob* p = owner.get();
  glp_set_obj_dir(p, lp.maximise ? GLP_MAX : GLP_MIN);
  const int columns = static_cast<int>(lp.cost.size());
  const int rows = static_cast<int>(lp.rows.size());
  glp_add_cols(p, columns);
  for (int j = 0; j < columns; ++j) {
    const auto col = static_cast<std::size_t>(j);
    glp_set_col_bnds(p, j + 1, bound_kind(lp.lower[col], lp.upper[col]),
                     finite_or_zero(lp.lower[col]),
                     finite_or_zero(lp.upper[col]));
    glp_set_obj_coef(p, j + 1, lp.cost[col]);
  }
  // GLPK counts from 1; the first place of each array is unused.
  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0};
  if (rows > 0) glp_add_rows(p, rows);
  for (int i = 0; i < rows; ++i) {
    const LinearRow& row = lp.rows[static_cast<std::size_t>(i)];
    glp_set_row_bnds(p, i + 1, bound_kind(row.lower, row.upper),
                     finite_or_zero(row.lower), finite_or_zero(row.upper));
    for (const auto& [column, coefficient] : row.terms) {
      if (coefficient == 0) continue;
      ia.push_back(i + 1);
      ja.push_back(column + 1);
      ar.push_back(coefficient);
    }
  }
  glp_load_matrix(p, static_cast<int>(ar.size()) - 1, ia.data(), ja.data(),
                  ar.data());

  // Step 1: the floating-point simplex finds the optimal basis (or one
  // close to it), proven where the multipliers' bound meets its answer.
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.tol_bnd = 1e-10;
  parm.tol_dj = 1e-10;
  if (lp.boxed) {
    parm.meth = GLP_DUALP;
    parm.r_test = GLP_RT_FLIP;
  }
  glp_adv_basis(p, 0);
  int code = glp_simplex(p, &parm);
  LinearSolution out;
  if (code == 0 && glp_get_status(p) == GLP_OPT) {
    read_solution(p, out);
    out.bound = dual_bound(lp, out.row_dual);
    bool proven =
        proof ? proof(out) : std::abs(out.objective - out.bound) <= 1e-13;
    // A row's sum of thousands of terms is good to about 1e-12.
    if (proven && worst_violation(lp, out.x) <= 1e-11) return out;
  } else {
    glp_std_basis(p);
  }
  // Step 2: the exact simplex goes on from that basis to the one it
  // proves, in rational arithmetic.
  code = glp_exact(p, &parm);
  if (code != 0 || glp_get_status(p) != GLP_OPT) {
    int status = glp_get_status(p);
    const char* what = status == GLP_NOFEAS  ? "has no feasible point"
                       : status == GLP_UNBND ? "is unbounded"
                                             : "has no proven optimum";
    throw suite::Error(std::string("the linear program of the fit ") + what +
                       " (GLPK code " + std::to_string(code) + ")");
  }
  read_solution(p, out);
  out.bound = out.objective;
  out.exact = true;
  return out;
}

}  // namespace statistics
