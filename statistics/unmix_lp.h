// The linear programs of unmixing, solved by GLPK: the simplex method in
// floating point, whose answer is proven by the bound its multipliers give
// (weak duality); where that bound does not meet the answer, GLPK's exact
// simplex in rational arithmetic goes on from that basis, so that the
// optimum given is always the program's own.
#pragma once

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace statistics {

inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

// One constraint: lower <= sum coefficient * x[column] <= upper (either
// bound may be -kNoBound or kNoBound).
struct LinearRow {
  std::vector<std::pair<int, double>> terms;
  double lower = -kNoBound, upper = kNoBound;
};

// minimise (or maximise) cost'x subject to the rows and lower <= x <= upper.
struct LinearProgram {
  std::vector<double> cost, lower, upper;  // one a column
  std::vector<LinearRow> rows;
  bool maximise = false;
  // Most columns lie in a box: the dual simplex, whose long-step ratio test
  // moves many of them from bound to bound at once, is faster there.
  bool boxed = false;
};

struct LinearSolution {
  std::vector<double> x;
  std::vector<double> row_dual;  // each row's multiplier
  double objective = 0;          // cost'x
  // What no feasible x beats, from the multipliers: a lower bound of a
  // minimum, an upper bound of a maximum.
  double bound = 0;
  bool exact = false;  // the rational simplex was needed
};

// Whether a floating-point answer (feasible to 1e-11) is proven: by
// default, where its bound is within 1e-13 of it; a caller may know a
// better proof (a point of the program it was made from, whose value
// meets the answer's).
using LinearProof = std::function<bool(const LinearSolution&)>;

// Throws suite::Error naming the program's status where it has no optimum
// (never, for the bounded and feasible programs of unmixing).
LinearSolution solve_linear_program(const LinearProgram& program,
                                    const LinearProof& proof = {});

}  // namespace statistics
