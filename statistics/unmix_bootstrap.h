// The bootstrap of an exact unmixing fit: the spread of each weight over
// replicates of resampled grains, and the sink's misfit to resamples of
// itself, the scale on which a fit is as good as the sink's own sampling.
#pragma once

#include <Eigen/Dense>
#include <string_view>
#include <vector>

#include "samples/sample_file.h"
#include "statistics/unmix.h"

namespace statistics {

struct BootstrapFit {
  Eigen::VectorXd lo, hi;  // each weight's 2.5 and 97.5 % percentiles
  double self_median = 0, self_p95 = 0;
  std::vector<Eigen::VectorXd> weights;  // each replicate's
};

// The replicates' draws come from the sink's own stream (its name and the
// seed), drawn before any fit, so the result does not depend on the cores.
// Throws suite::Error where --perturb meets a sample without errors.
BootstrapFit bootstrap(const UnmixOptions& options,
                       const std::vector<const samples::SamplePairs*>& sources,
                       const samples::SamplePairs& sink,
                       std::string_view sink_name);

}  // namespace statistics
