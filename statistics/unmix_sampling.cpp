/*
 * Scores candidate weight vectors against one sink and looks for the lowest misfit in two ways, by
 * random trials or by walking a whole lattice. Both searches put one weight vector in each matrix
 * column and score at most 256 columns at a time, handing the same model buffer back to each call.
 * The random search holds every trial, since its summary needs the best several; the lattice
 * search remembers only the best point so far, so its memory does not grow with the count. The
 * lattice's step and size are checked before any point is made.
 */
#include "statistics/unmix_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "statistics/random_draws.h"
#include "suite/error.h"

namespace statistics {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// Weight vectors are scored this many at a time, one product each.
constexpr Index kBlock = 256;

// Keeping the sign of r in r|r| spreads the misfit from 0 at r = 1 to 2 at r = -1, where plain r
// squared would score both alike. A constant column has norm 0 and no finite r, so it takes the
// worst score, 2.
VectorXd pearson_misfits(const VectorXd& sink, const MatrixXd& model) {
  const VectorXd a = sink.array() - sink.mean();
  VectorXd out(model.cols());
  for (Index j = 0; j < model.cols(); ++j) {
    VectorXd b = model.col(j).array() - model.col(j).mean();
    double r = a.dot(b) / (a.norm() * b.norm());
    out(j) = std::isfinite(r) ? 1 - r * std::abs(r) : 2;
  }
  return out;
}

// The best `kept` of the trials' misfits, in order, ties by trial.
std::vector<std::size_t> best(const std::vector<double>& misfit,
                              std::size_t kept) {
  // Trial indices are sorted, not the misfits, so the caller can find each trial's column again.
  // `kept` must not exceed the number of trials, or the resize would pad the list with index 0.
  std::vector<std::size_t> order(misfit.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::size_t a, std::size_t b) { return misfit[a] < misfit[b]; });
  order.resize(kept);
  return order;
}

}  // namespace

VectorXd misfits(const FitProblem& p, const MatrixXd& w, MatrixXd* work) {
  const DensityColumns& d = *p.density;
  MatrixXd local;
  MatrixXd& model = work ? *work : local;
  // The model's columns into the one buffer (sized once for a run's blocks),
  // then each misfit from them in place.
  auto product = [&](const MatrixXd& g) {
    // Resizing to the same shape does not reallocate, so only a shorter last block costs an
    // allocation. Because of noalias, `work` must not be the matrix passed as `w`.
    model.resize(g.rows(), w.cols());
    model.noalias() = g * w;
  };
  switch (p.metric) {
    case UnmixMetric::Ks:
      product(p.cdf->sources);
      model.colwise() -= p.cdf->sink;
      return model.cwiseAbs().colwise().maxCoeff().transpose();
    case UnmixMetric::Kuiper: {
      product(p.cdf->sources);
      model.colwise() -= p.cdf->sink;
      // Each side counts only where the model really crosses the sink: differences running from
      // 0.1 to 0.3 give 0 + 0.3, not 0.2.
      VectorXd out(w.cols());
      for (Index j = 0; j < w.cols(); ++j)
        out(j) = std::max(0.0, -model.col(j).minCoeff()) +
                 std::max(0.0, model.col(j).maxCoeff());
      return out;
    }
    case UnmixMetric::Cvm:
      product(p.cvm->sources);
      model.colwise() -= p.cvm->target;
      return (model.colwise().squaredNorm().array() + p.cvm->constant)
          .transpose();
    case UnmixMetric::Likeness:
      product(d.sources_mass);
      model.colwise() -= d.sink_mass;
      return 0.5 * model.cwiseAbs().colwise().sum().transpose();
    case UnmixMetric::Similarity: {
      product(d.sources_mass);
      const VectorXd root = d.sink_mass.cwiseSqrt();
      // Negative model values are raised to 0 before the root, which would otherwise turn the
      // whole column's score into NaN.
      return (1.0 -
              (model.cwiseMax(0.0).cwiseSqrt().transpose() * root).array())
          .matrix();
    }
    case UnmixMetric::R2:
      product(d.sources_density);
      return pearson_misfits(d.sink_density, model);
    case UnmixMetric::L2:
      product(d.sources_mass);
      model.colwise() -= d.sink_mass;
      return model.colwise().squaredNorm().transpose();
  }
  return {};
}

uint64_t fnv1a(std::string_view text) {
  uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    // The cast keeps bytes above 127 from being sign-extended into the high bits, so the hash is
    // the same whether char is signed or not.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

SampledFit monte_carlo(const FitProblem& p, std::size_t k,
                       const UnmixOptions& options, std::string_view sink) {
  if (options.trials == 0) throw suite::Error("--trials needs at least 1");
  SampledFit out;
  out.trials = options.trials;
  // Rounded up, then held between 1 and the trial count: 0.25 percent of 1000 trials is 2.5, so 3
  // are kept.
  out.kept = static_cast<std::size_t>(std::ceil(
      static_cast<double>(options.trials) * options.keep_percent / 100));
  out.kept = std::clamp<std::size_t>(out.kept, 1, options.trials);
  const uint64_t h = fnv1a(sink);
  // seed_seq uses only 32 bits of each value, so both 64-bit numbers go in as halves.
  std::seed_seq seeds{static_cast<uint32_t>(options.seed),
                      static_cast<uint32_t>(options.seed >> 32),
                      static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32)};
  NormalDraws draws(seeds);

  // Step 1: every trial, w_k = E_k / sum E with E_k = -ln u_k (a flat
  // Dirichlet), scored a block at a time.
  const auto kk = static_cast<Index>(k);
  MatrixXd all(kk, static_cast<Index>(options.trials));
  // Draws are taken trial by trial and source by source; another loop order would change the
  // results of a given seed.
  for (Index t = 0; t < all.cols(); ++t) {
    double sum = 0;
    for (Index j = 0; j < kk; ++j) {
      // 1 - u lies in (0, 1], where the logarithm is finite.
      all(j, t) = -draw_log(1 - draws.uniform());
      sum += all(j, t);
    }
    all.col(t) /= sum;
  }
  std::vector<double> misfit(options.trials);
  MatrixXd work;
  for (Index first = 0; first < all.cols(); first += kBlock) {
    const Index n = std::min(kBlock, all.cols() - first);
    const VectorXd m = misfits(p, all.middleCols(first, n), &work);
    for (Index j = 0; j < n; ++j)
      misfit[static_cast<std::size_t>(first + j)] = m(j);
  }

  // Step 2: the kept trials, summarised weight by weight.
  const std::vector<std::size_t> keep = best(misfit, out.kept);
  if (options.replicates) {
    for (std::size_t t : keep) {
      const VectorXd w = all.col(static_cast<Index>(t));
      out.kept_weights.emplace_back(w.data(), w.data() + w.size());
    }
  }
  out.weight.resize(kk);
  out.lo.resize(kk);
  out.hi.resize(kk);
  for (Index j = 0; j < kk; ++j) {
    std::vector<double> v;
    v.reserve(keep.size());
    for (std::size_t t : keep) v.push_back(all(j, static_cast<Index>(t)));
    if (options.summary == UnmixSummary::MeanSd) {
      double mean = std::accumulate(v.begin(), v.end(), 0.0) /
                    static_cast<double>(v.size());
      double ss = 0;
      for (double x : v) ss += (x - mean) * (x - mean);
      // A single kept trial has no spread, so lo and hi then equal the weight.
      double sd =
          v.size() > 1 ? std::sqrt(ss / static_cast<double>(v.size() - 1)) : 0;
      out.weight(j) = mean;
      out.lo(j) = mean - sd;
      out.hi(j) = mean + sd;
    } else {
      // Each source's median is taken on its own, so the medians, unlike the means, need not sum
      // to 1.
      out.weight(j) = percentile(v, 0.5);
      out.lo(j) = percentile(v, 0.025);
      out.hi(j) = percentile(v, 0.975);
    }
  }
  return out;
}

double lattice_points(std::size_t k, double step) {
  // A step of 0.3 rounds to 3 steps, which cover only 0.9, and is refused.
  const double steps = std::round(1 / step);
  if (!(step > 0) || std::abs(steps * step - 1) > 1e-9) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", step);
    throw suite::Error(std::string("--step needs 1/S whole (0.1, 0.05, "
                                   "0.01...), not ") +
                       text);
  }
  // C(n + k - 1, k - 1) points, counted in doubles so as never to overflow.
  double count = 1;
  // After pass i the count is C(n + i, i), so each division comes out whole: step 0.1 with 3
  // sources gives 11, then 11 * 12 / 2 = 66.
  for (std::size_t i = 1; i < k; ++i)
    count = count * (steps + static_cast<double>(i)) / static_cast<double>(i);
  count = std::round(count);
  if (count > kMostGridPoints) {
    char text[96];
    std::snprintf(text, sizeof text, "--step %g makes %.0f lattice points",
                  step, count);
    throw suite::Error(std::string(text) + " for " + std::to_string(k) +
                       " sources, above 10^7: take a coarser step");
  }
  return count;
}

SampledFit lattice(const FitProblem& p, std::size_t k, double step) {
  const double count = lattice_points(k, step);
  const double steps = std::round(1 / step);
  const auto n = static_cast<int>(steps);
  SampledFit out;
  out.trials = static_cast<std::size_t>(count);
  out.kept = 1;
  // Step 1: every composition of n into k parts, in lexicographic order.
  const auto kk = static_cast<Index>(k);
  // Starts at (0, ..., 0, n), the first composition in order; k must be at least 1.
  std::vector<int> part(k, 0);
  part[k - 1] = n;
  MatrixXd block(kk, kBlock);
  Index filled = 0;
  double least = std::numeric_limits<double>::infinity();
  VectorXd chosen = VectorXd::Zero(kk);
  MatrixXd work;
  auto score = [&]() {
    const VectorXd m = misfits(p, block.leftCols(filled), &work);
    for (Index j = 0; j < filled; ++j) {
      // The strict comparison leaves a tie with the earlier lattice point, and a NaN misfit is
      // never chosen.
      if (m(j) < least) {
        least = m(j);
        chosen = block.col(j);
      }
    }
    filled = 0;
  };
  while (true) {
    for (Index j = 0; j < kk; ++j)
      block(j, filled) = part[static_cast<std::size_t>(j)] / steps;
    if (++filled == kBlock) score();
    // The next composition: one unit more in the part before the last
    // nonzero one (the first excepted), the rest of what follows it at the
    // end.
    std::size_t j = k - 1;
    while (j > 0 && part[j] == 0) --j;
    // Every unit is now in the first part, which is the last composition.
    if (j == 0) break;
    int rest = 0;
    for (std::size_t t = j; t < k; ++t) {
      rest += part[t];
      part[t] = 0;
    }
    ++part[j - 1];
    // `rest` is at least 1, as part[j] was not zero, so this never goes negative. With n = 2 and k
    // = 3 the walk runs (0,0,2), (0,1,1), (0,2,0), (1,0,1), (1,1,0), (2,0,0).
    part[k - 1] = rest - 1;
  }
  // Scores the last, partly filled block, which would otherwise be lost.
  if (filled > 0) score();
  out.weight = chosen;
  return out;
}

}  // namespace statistics
