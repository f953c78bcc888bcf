#include "samples/kde_botev.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

#include "samples/kde_file.h"
#include "suite/error.h"

namespace samples {

namespace {

constexpr std::size_t kBins = kBotevPoints;
constexpr int kStages = 7;  // the authors' l

// FFTW's arrays, aligned as its plans want them.
class FftwArray {
 public:
  FftwArray() : data_(fftw_alloc_real(kBins)) {
    if (!data_) throw std::bad_alloc();
  }
  ~FftwArray() { fftw_free(data_); }
  FftwArray(const FftwArray&) = delete;
  FftwArray& operator=(const FftwArray&) = delete;
  double* data() const { return data_; }

 private:
  double* data_;
};

// The DCT-II of kBins values, 2 sum_j x_j cos(pi k (j + 1/2) / kBins): one
// plan made once, run on each caller's own arrays (which FFTW allows from
// any thread).
class CosineTransform {
 public:
  static const CosineTransform& get() {
    static const CosineTransform transform;
    return transform;
  }
  void run(const FftwArray& in, const FftwArray& out) const {
    fftw_execute_r2r(plan_, in.data(), out.data());
  }

 private:
  CosineTransform() {
    FftwArray in, out;
    plan_ = fftw_plan_r2r_1d(static_cast<int>(kBins), in.data(), out.data(),
                             FFTW_REDFT10, FFTW_ESTIMATE);
    if (!plan_) throw suite::Error("FFTW made no plan for the DCT");
  }
  fftw_plan plan_;
};

// The counts of the bins [mesh_k, mesh_k+1) and how many distinct centres
// there are: centres in different bins differ, so only a bin's own are
// sorted to tell ties.
struct Bins {
  std::vector<double> share;  // of the grains, each bin
  std::size_t distinct = 0;
};

Bins bin_centres(const std::vector<float>& centres, const BotevMesh& mesh) {
  const double spacing = (mesh.high - mesh.low) / (kBins - 1);
  std::vector<uint32_t> bin(centres.size());
  std::vector<std::size_t> start(kBins + 1, 0);
  for (std::size_t j = 0; j < centres.size(); ++j) {
    double c = centres[j];
    auto k = static_cast<std::size_t>(
        std::clamp((c - mesh.low) / spacing, 0.0, kBins - 2.0));
    while (k > 0 && c < mesh.at(k)) --k;
    while (k + 2 < kBins && c >= mesh.at(k + 1)) ++k;
    bin[j] = static_cast<uint32_t>(k);
    ++start[k + 1];
  }
  Bins out;
  out.share.resize(kBins);
  const auto n = static_cast<double>(centres.size());
  for (std::size_t k = 0; k < kBins; ++k) {
    out.share[k] = static_cast<double>(start[k + 1]) / n;
    start[k + 1] += start[k];
  }
  std::vector<float> sorted(centres.size());
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t j = 0; j < centres.size(); ++j) {
    sorted[next[bin[j]]++] = centres[j];
  }
  for (std::size_t k = 0; k < kBins; ++k) {
    auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start[k]);
    auto last = sorted.begin() + static_cast<std::ptrdiff_t>(start[k + 1]);
    if (first == last) continue;
    std::sort(first, last);
    out.distinct += static_cast<std::size_t>(std::unique(first, last) - first);
  }
  return out;
}

// t - xi gamma^[l](t) of the authors' equation (their fixed_point), from
// the squared halves of the cosine coefficients a_k, k = 1, 2, ...
class FixedPoint {
 public:
  FixedPoint(const std::vector<double>& a2, double distinct)
      : n_(distinct), weighted_(kStages + 1) {
    for (int s = 2; s <= kStages; ++s)
      weighted_[static_cast<std::size_t>(s)].resize(a2.size());
    for (std::size_t k = 0; k < a2.size(); ++k) {
      double i = static_cast<double>(k + 1) * static_cast<double>(k + 1);
      double power = i;  // i^s, a product of whole numbers at each step
      for (int s = 2; s <= kStages; ++s) {
        power *= i;
        weighted_[static_cast<std::size_t>(s)][k] = power * a2[k];
      }
    }
  }

  double operator()(double t) const {
    constexpr double kPi = std::numbers::pi;
    double f = 2 * std::pow(kPi, 2 * kStages) * sum(kStages, t);
    for (int s = kStages - 1; s >= 2; --s) {
      double odd_product = 1;
      for (int j = 1; j <= 2 * s - 1; j += 2) odd_product *= j;
      double k0 = odd_product / std::sqrt(2 * kPi);
      double c = (1 + std::pow(0.5, s + 0.5)) / 3;
      double time = std::pow(2 * c * k0 / n_ / f, 2.0 / (3 + 2 * s));
      f = 2 * std::pow(kPi, 2 * s) * sum(s, time);
    }
    return t - std::pow(2 * n_ * std::sqrt(kPi) * f, -0.4);
  }

 private:
  // sum_k k^(2s) a2_k exp(-k^2 pi^2 t). Past an exponent of -708 the terms
  // are below any normal double and the sum stops. The exponentials come by
  // recurrence, k^2 -> (k + 4)^2 a factor exp(-(8k + 16) c) on each of four
  // lanes, begun again from exp itself every 256 terms so that the
  // products' rounding stays near 1e-13.
  double sum(int s, double t) const {
    constexpr double kPi2 = std::numbers::pi * std::numbers::pi;
    constexpr std::size_t kLanes = 4, kRun = 256;
    const auto& w = weighted_[static_cast<std::size_t>(s)];
    const double c = kPi2 * t;
    std::size_t terms = w.size();
    if (c > 0) {
      terms = std::min(terms, static_cast<std::size_t>(std::sqrt(708 / c)));
    }
    const double step_factor = std::exp(-32 * c);
    std::array<double, kLanes> total{};
    std::size_t k = 0;  // k + 1 is the term's k
    for (; k + kLanes <= terms;) {
      std::array<double, kLanes> e{}, f{};
      for (std::size_t j = 0; j < kLanes; ++j) {
        auto kj = static_cast<double>(k + j + 1);
        e[j] = std::exp(-kj * kj * c);
        f[j] = std::exp(-(8 * kj + 16) * c);
      }
      std::size_t end = std::min(terms - (terms - k) % kLanes, k + kRun);
      for (; k < end; k += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
          total[j] += w[k + j] * e[j];
          e[j] *= f[j];
          f[j] *= step_factor;
        }
      }
    }
    for (; k < terms; ++k) {
      auto kk = static_cast<double>(k + 1);
      total[0] += w[k] * std::exp(-kk * kk * c);
    }
    return (total[0] + total[1]) + (total[2] + total[3]);
  }

  double n_;
  std::vector<std::vector<double>> weighted_;
};

}  // namespace

std::optional<BotevBandwidth> botev_bandwidth(
    const std::vector<float>& centres) {
  std::optional<BotevMesh> mesh = botev_mesh(centres);
  if (!mesh) return std::nullopt;
  Bins bins = bin_centres(centres, *mesh);

  FftwArray in, out;
  std::copy(bins.share.begin(), bins.share.end(), in.data());
  CosineTransform::get().run(in, out);
  std::vector<double> a2(kBins - 1);
  for (std::size_t k = 1; k < kBins; ++k) {
    double half = out.data()[k] / 2;
    a2[k - 1] = half * half;
  }
  FixedPoint residual(a2, static_cast<double>(bins.distinct));

  // The authors' search: a bracket (0, tol] that grows with N, doubled
  // up to (0, 0.1] until the residual changes sign. Without a root there
  // (small samples, mostly), the normal reference plug-in of their
  // section 5, t = 0.28 N^(-2/5), as IsoplotR takes it.
  BotevBandwidth result;
  result.distinct = bins.distinct;
  const auto distinct = static_cast<double>(bins.distinct);
  double tol = 1e-12 + 0.01 * (std::clamp(distinct, 50.0, 1050.0) - 50) / 1000;
  const double at_zero = residual(0.0);
  double t = 0;
  for (;;) {
    double at_tol = residual(tol);
    bool bracketed = at_tol == 0 || (at_zero < 0 && at_tol > 0) ||
                     (at_zero > 0 && at_tol < 0);
    if (bracketed) {
      std::uintmax_t iterations = 200;
      // By reference: the solver copies what it is given at every step.
      auto bracket = boost::math::tools::toms748_solve(
          [&residual](double u) { return residual(u); }, 0.0, tol, at_zero,
          at_tol, boost::math::tools::eps_tolerance<double>(), iterations);
      t = (bracket.first + bracket.second) / 2;
      break;
    }
    if (tol == 0.1) {
      t = 0.28 * std::pow(distinct, -0.4);
      result.root = false;
      break;
    }
    tol = std::min(tol * 2, 0.1);
  }
  result.bandwidth = std::sqrt(t) * (mesh->high - mesh->low);
  return result;
}

}  // namespace samples
