// Multidimensional scaling for map: samples placed in the plane so that
// their distances follow the dissimilarities.
#pragma once

#include <Eigen/Dense>

namespace stats {

// Points in the plane for n samples, one a row, and how well their
// distances fit the dissimilarities: Kruskal's stress-1,
// sqrt(sum (d - t)^2 / sum d^2) over the pairs, d the map's distances and t
// the dissimilarities times the factor that fits d best (classical) or
// their monotone fit (non-metric).
struct Scaling {
  Eigen::MatrixXd points;  // n x 2
  double stress;
};

// Classical (Torgerson) scaling: the double-centred squared
// dissimilarities' two largest eigenvalues and their vectors; a negative
// eigenvalue gives an axis of zeros. Each axis is signed so that its
// largest coordinate is positive.
Scaling classical_scaling(const Eigen::MatrixXd& dissimilarity);

// Non-metric scaling: SMACOF from the classical map, each step fitting
// the distances to the order of the dissimilarities by monotone regression
// (ties in either order), until stress-1 falls by less than 1e-10 or 1000
// steps. The map's distances are on the dissimilarities' scale.
Scaling nonmetric_scaling(const Eigen::MatrixXd& dissimilarity);

}  // namespace stats
