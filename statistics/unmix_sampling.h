// The peers' ways to unmix, kept to compare with the exact optimum: the
// best of random weight vectors (flat Dirichlet trials) or of every vector
// on a lattice of the simplex, each scored by the metric's misfit.
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <string_view>
#include <vector>

#include "statistics/unmix_fits.h"

namespace statistics {

// The misfit of each column of `w` (one weight vector a column): lower is
// better; 1 - the metric for likeness, similarity and r2 (1 - r|r|).
// `work`, where given, holds the models between calls.
Eigen::VectorXd misfits(const FitProblem& problem, const Eigen::MatrixXd& w,
                        Eigen::MatrixXd* work = nullptr);

// The sink's own stream of draws: mt19937_64 seeded through std::seed_seq
// from the run's seed and the FNV-1a hash of the sink's name, so that a
// sink's draws do not depend on the other sinks of the run.
uint64_t fnv1a(std::string_view text);

struct SampledFit {
  Eigen::VectorXd weight, lo, hi;  // as UnmixSummary says
  std::size_t trials = 0, kept = 0;
  std::vector<std::vector<double>> kept_weights;  // best first
};

// Throws suite::Error for no trial or a keep below one trial.
SampledFit monte_carlo(const FitProblem& problem, std::size_t sources,
                       const UnmixOptions& options, std::string_view sink);

// The lattice's count of points; throws suite::Error naming the count
// above kMostGridPoints, or a step whose reciprocal is not whole.
double lattice_points(std::size_t sources, double step);

// The lattice's best point, as lattice_points refuses.
SampledFit lattice(const FitProblem& problem, std::size_t sources, double step);

}  // namespace statistics
