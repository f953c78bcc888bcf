// The exact fit of one sink by each metric: the program that metric's
// optimum solves, the rule that picks one optimum where there are many, and
// the set of all optima, for the weights' ranges over it.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "statistics/unmix.h"
#include "statistics/unmix_lp.h"

namespace statistics {

// A certificate at or below this proves the optimum.
inline constexpr double kCertified = 1e-9;

// Masses (density times the row's width) and densities, a column a source.
struct DensityColumns {
  Eigen::MatrixXd sources_mass, sources_density;
  Eigen::VectorXd sink_mass, sink_density;
};

// The distribution functions at the pooled grains' distinct values.
struct CdfColumns {
  Eigen::MatrixXd sources;
  Eigen::VectorXd sink;
};

// Each source's distribution function at the sink's sorted grains, the
// targets (2i - 1) / 2n and the constant 1 / 12n of W^2.
struct CvmColumns {
  Eigen::MatrixXd sources;
  Eigen::VectorXd target;
  double constant = 0;
};

// The columns of each from the sorted values of the sources and the sink.
CdfColumns cdf_columns(const std::vector<std::vector<double>>& sources,
                       const std::vector<double>& sink);
CvmColumns cvm_columns(const std::vector<std::vector<double>>& sources,
                       const std::vector<double>& sink);

struct FitProblem {
  UnmixMetric metric;
  const DensityColumns* density;
  const CdfColumns* cdf;  // for ks and kuiper
  const CvmColumns* cvm;  // for cvm
  std::string label;      // the sink, in messages
};

struct FitSolution {
  Eigen::VectorXd w;
  double gap = 0;  // the certificate (see UnmixFit::gap)
  // A linear program whose feasible set is every optimum, the weights its
  // first columns (its cost is left for the ranges to set).
  LinearProgram optima;
};

FitSolution solve_fit(const FitProblem& problem);

// The least and greatest weight of each source over every optimum.
struct WeightRanges {
  std::vector<double> low, high;
};
WeightRanges weight_ranges(const FitProblem& problem,
                           const FitSolution& solution);

}  // namespace statistics
