#include <cmath>
#include <cstdio>

#include "statistics/csv.h"
#include "statistics/map_svg.h"
#include "statistics/pair_metrics.h"
#include "statistics/scaling.h"
#include "statistics/verbs.h"
#include "suite/error.h"

namespace statistics {

namespace {

// d = sqrt(1 - value) for the profile metrics (a value a hair past 1 from
// rounding gives 0), D itself for KS; each sample is 0 from itself.
Eigen::MatrixXd dissimilarities(const Eigen::MatrixXd& values, Metric metric) {
  Eigen::MatrixXd d = values;
  if (metric != Metric::Ks) {
    d = (1.0 - values.array()).max(0.0).sqrt().matrix();
  }
  d.diagonal().setZero();
  return d;
}

std::string stress_text(double stress) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", stress);
  return buf;
}

}  // namespace

MapOutput run_map(const CommandLine& cl) {
  ProfileSet set = load_profile_set(cl.files);
  // Only the KS distance is made of the samples.
  ProfileSamples samples;
  if (cl.map_metric == Metric::Ks) samples = load_fitting_samples(cl, set);
  Eigen::MatrixXd values = metric_matrix(set, samples, cl.map_metric);
  if (!values.allFinite()) {
    throw suite::Error(std::string("the ") + metric_name(cl.map_metric) +
                       " of some pair is NaN (a profile with constant "
                       "densities has no r2, one with negative densities "
                       "no similarity): choose another --metric");
  }
  Eigen::MatrixXd d = dissimilarities(values, cl.map_metric);
  Scaling s = cl.nonmetric ? nonmetric_scaling(d) : classical_scaling(d);

  MapOutput out;
  out.csv = csv_row({"sample", "x", "y", "stress"});
  for (std::size_t i = 0; i < set.size(); ++i) {
    auto row = static_cast<Eigen::Index>(i);
    out.csv += csv_row({csv_text(set.names[i]), csv_number(s.points(row, 0)),
                        csv_number(s.points(row, 1)), csv_number(s.stress)});
  }
  std::string distance =
      cl.map_metric == Metric::Ks
          ? "KS D"
          : std::string("\u221A(1 \u2212 ") + metric_name(cl.map_metric) + ")";
  std::string note = std::string(cl.nonmetric ? "Non-metric" : "Classical") +
                     " scaling of " + distance + ", stress-1 " +
                     stress_text(s.stress);
  out.svg = render_map_svg(set.names, s.points, d, note);
  if (!cl.shepard_output.empty()) {
    out.shepard_svg =
        render_shepard_svg(d, map_distances(s.points), s.fit, cl.nonmetric,
                           distance, "Shepard plot: " + note);
  }
  return out;
}

}  // namespace statistics
