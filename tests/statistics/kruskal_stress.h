// Kruskal's stress-1 of a map, recomputed from its points and the
// dissimilarities alone, with a monotone regression of the tests' own:
// what the tests hold pdstats' reported stress to.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace stats_test {

using Matrix = std::vector<std::vector<double>>;  // [row][column]

struct MapPair {
  double dissimilarity, distance;
};

// Every pair i < j of the map: its dissimilarity and the distance of its
// points (x, y).
inline std::vector<MapPair> map_pairs(const Matrix& points,
                                      const Matrix& dissimilarity) {
  std::vector<MapPair> pairs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      pairs.push_back(
          {dissimilarity[i][j], std::hypot(points[i][0] - points[j][0],
                                           points[i][1] - points[j][1])});
    }
  }
  return pairs;
}

// The least-squares non-decreasing fit to y, by pool-adjacent-violators:
// each block holds the mean of the values it pooled.
inline std::vector<double> isotonic_fit(const std::vector<double>& y) {
  std::vector<double> mean;
  std::vector<std::size_t> count;
  for (double v : y) {
    mean.push_back(v);
    count.push_back(1);
    while (mean.size() > 1 && mean[mean.size() - 2] > mean.back()) {
      std::size_t n = count.back() + count[count.size() - 2];
      double pooled = (mean.back() * static_cast<double>(count.back()) +
                       mean[mean.size() - 2] *
                           static_cast<double>(count[count.size() - 2])) /
                      static_cast<double>(n);
      mean.pop_back();
      count.pop_back();
      mean.back() = pooled;
      count.back() = n;
    }
  }
  std::vector<double> fit;
  for (std::size_t b = 0; b < mean.size(); ++b)
    fit.insert(fit.end(), count[b], mean[b]);
  return fit;
}

inline double stress1(const std::vector<double>& d,
                      const std::vector<double>& fit) {
  double misfit = 0, size = 0;
  for (std::size_t k = 0; k < d.size(); ++k) {
    misfit += (d[k] - fit[k]) * (d[k] - fit[k]);
    size += d[k] * d[k];
  }
  return std::sqrt(misfit / size);
}

// Non-metric: sqrt(sum (d - dhat)^2 / sum d^2), dhat the monotone
// regression of the distances on the order of the dissimilarities (ties
// in the order of their distances), not rescaled.
inline double nonmetric_stress(const Matrix& points,
                               const Matrix& dissimilarity) {
  std::vector<MapPair> pairs = map_pairs(points, dissimilarity);
  std::sort(pairs.begin(), pairs.end(), [](MapPair a, MapPair b) {
    return a.dissimilarity != b.dissimilarity
               ? a.dissimilarity < b.dissimilarity
               : a.distance < b.distance;
  });
  std::vector<double> d;
  for (const MapPair& p : pairs) d.push_back(p.distance);
  return stress1(d, isotonic_fit(d));
}

// Classical: the same against the dissimilarities times the factor b that
// fits the distances best, b = sum d delta / sum delta^2.
inline double classical_stress(const Matrix& points,
                               const Matrix& dissimilarity) {
  std::vector<MapPair> pairs = map_pairs(points, dissimilarity);
  double cross = 0, squares = 0;
  for (const MapPair& p : pairs) {
    cross += p.distance * p.dissimilarity;
    squares += p.dissimilarity * p.dissimilarity;
  }
  std::vector<double> d, fit;
  for (const MapPair& p : pairs) {
    d.push_back(p.distance);
    fit.push_back(p.dissimilarity * cross / squares);
  }
  return stress1(d, fit);
}

}  // namespace stats_test
