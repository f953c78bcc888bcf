/*
 * Turns a matrix of pairwise metric values into a map of the samples and its pictures. Values
 * become dissimilarities, the scaling places the points from those, and the same dissimilarities
 * then feed both drawings. The overload taking a request builds the set and samples, hands them to
 * the other one and adds the notes to its result.
 */
#include <cmath>
#include <cstdio>
#include <utility>

#include "statistics/map.h"
#include "statistics/pair_metrics.h"
#include "statistics/scaling.h"
#include "suite/error.h"

namespace statistics {

namespace {

// d = sqrt(1 - value) for the profile metrics (a value a hair past 1 from
// rounding gives 0), the distance itself for KS D and W2; each sample is 0
// from itself.
Eigen::MatrixXd dissimilarities(const Eigen::MatrixXd& values, Metric metric) {
  Eigen::MatrixXd d = values;
  if (!is_sample_metric(metric)) {
    // A likeness of 0.91 becomes sqrt(0.09) = 0.3, so the more alike two samples are, the nearer
    // they lie.
    d = (1.0 - values.array()).max(0.0).sqrt().matrix();
  }
  d.diagonal().setZero();
  return d;
}

std::string stress_text(double stress) {
  char buf[32];
  // Four decimals, so 0.08317 reads 0.0832; snprintf cuts a longer text at the buffer's end.
  std::snprintf(buf, sizeof buf, "%.4f", stress);
  return buf;
}

}  // namespace

MapResult map(const ProfileSet& set, const ProfileSamples& samples,
              const MapRequest& options) {
  if (!is_map_metric(options.metric)) {
    throw suite::Error("--metric needs one of " + map_metric_names() +
                       ", not \"" + metric_name(options.metric) + "\"");
  }
  Eigen::MatrixXd values = metric_matrix(set, samples, options.metric);
  // Tested before the conversion, which zeroes the diagonal and would hide a NaN there.
  if (!values.allFinite()) {
    throw suite::Error(std::string("the ") + metric_name(options.metric) +
                       " of some pair is NaN (a profile with constant "
                       "densities has no r2, one with negative densities "
                       "no similarity): choose another --metric");
  }
  Eigen::MatrixXd d = dissimilarities(values, options.metric);
  Scaling s = options.nonmetric ? nonmetric_scaling(d) : classical_scaling(d);

  MapResult out;
  out.stress = s.stress;
  for (std::size_t i = 0; i < set.size(); ++i) {
    auto row = static_cast<Eigen::Index>(i);
    out.points.push_back({set.names[i], s.points(row, 0), s.points(row, 1)});
  }
  // This wording has to match the formula in dissimilarities(), as both pictures show it.
  std::string distance =
      options.metric == Metric::Ks ? "KS D"
      : options.metric == Metric::W2
          ? "W2"
          : std::string("\u221A(1 \u2212 ") + metric_name(options.metric) + ")";
  std::string note =
      std::string(options.nonmetric ? "Non-metric" : "Classical") +
      " scaling of " + distance + ", stress-1 " + stress_text(s.stress);
  // Given d, not the distances on the map, so neighbour lines join the samples nearest by the
  // metric.
  out.svg = render_map_svg(set.names, s.points, d, note, options.map_text);
  if (options.shepard) {
    out.shepard_svg = render_shepard_svg(
        d, map_distances(s.points), s.fit, options.nonmetric, distance,
        "Shepard plot: " + note, options.shepard_text);
  }
  return out;
}

MapResult map(MapRequest request) {
  refuse_fewer_than_two("map", request);
  // Only the KS and W2 distances are made of the samples.
  if (!is_sample_metric(request.metric)) request.samples.clear();
  ProfileSet set = profile_set_of(request);
  ProfileSamples samples = samples_of(request, set);
  keep_only_densities(set);
  MapResult result = map(set, samples, request);
  // The other overload leaves notes empty; they are moved only now, as it still reads the request.
  result.notes = std::move(request.notes);
  return result;
}

}  // namespace statistics
