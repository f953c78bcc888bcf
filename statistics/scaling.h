// Multidimensional scaling for map: samples placed in the plane so that
// their distances follow the dissimilarities.
#pragma once

#include <Eigen/Dense>

namespace statistics {

// Points in the plane for n samples, one a row, and how well their
// distances fit the dissimilarities.
struct Scaling {
  Eigen::MatrixXd points;  // n x 2
  // What the map's distances d are measured against, pair by pair (n x n,
  // symmetric, 0 on the diagonal): the dissimilarities times the factor
  // that fits d best (classical), or d's monotone regression on the order
  // of the dissimilarities (non-metric), as it stands, not rescaled.
  Eigen::MatrixXd fit;
  // Kruskal's stress-1, sqrt(sum (d - fit)^2 / sum d^2) over the pairs.
  double stress = 0;
};

// The distances of the points, pair by pair (n x n, exactly symmetric).
Eigen::MatrixXd map_distances(const Eigen::MatrixXd& points);

// Classical (Torgerson) scaling: the double-centred squared
// dissimilarities' two largest eigenvalues and their vectors; a negative
// eigenvalue gives an axis of zeros. Each axis is signed so that its
// largest coordinate is positive.
Scaling classical_scaling(const Eigen::MatrixXd& dissimilarity);

// Non-metric scaling: SMACOF from the classical map, each step fitting
// the distances to the order of the dissimilarities by monotone regression
// (tied dissimilarities taken in the order of their distances), the fit
// scaled to the dissimilarities' size as the step's target, until stress-1
// falls by less than 1e-10 or 1000 steps. The map's distances are on the
// dissimilarities' scale. Large maps are computed on every core, with the
// same result on any number of them.
Scaling nonmetric_scaling(const Eigen::MatrixXd& dissimilarity);

}  // namespace statistics
