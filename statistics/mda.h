// Maximum depositional ages: the youngest grains of a sample by each method
// the field reports, from grains already checked (finite ages, positive
// finite errors), so that every method here is plain arithmetic on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/peaks.h"

namespace statistics {

// In the order of the table's rows when --methods is not given.
enum class MdaMethod { Ysg, Yc1s2, Yc2s3, Y3za, Y3zo, Ysp, Ypp, Tau, Ydz, Mla };

// The method's name in --methods and in the CSV's method column.
const char* mda_method_name(MdaMethod method);
std::optional<MdaMethod> mda_method_named(const std::string& name);
std::vector<MdaMethod> all_mda_methods();
// The methods of a comma list (`text`), each named once, in its order;
// throws suite::Error naming `option` for a name of no method or one named
// twice.
std::vector<MdaMethod> parse_mda_methods(const std::string& option,
                                         const std::string& text);

// A sample's grains in file order: age and 1 sigma in double, the floats
// the file gave (the profile is made of them), and each grain's line.
struct MdaSample {
  std::vector<float> value, error;
  std::vector<double> age, sigma;
  std::vector<int64_t> line;
  std::size_t size() const { return age.size(); }
};

// Builds the sample from its pairs. Throws suite::Error naming the file
// and line of the first pair with a NaN or infinite value or error, or an
// error of 0 or below: every method weights a grain by 1/sigma^2.
MdaSample make_mda_sample(const std::vector<float>& value,
                          const std::vector<float>& error,
                          const std::vector<int64_t>& line,
                          const std::string& file);

// One method's answer; `found` false when the method gives none (too few
// grains, no cluster, no peak). Cells a method does not give stay empty.
// `note` says why a method that could have given an age gave none, or what
// a reader must know of the age it gave; the command names the sample and
// the method before it.
struct MdaResult {
  bool found = false;
  double age = 0;
  std::optional<double> se, lo, hi, mswd;
  std::vector<std::size_t> grains;  // indices into the sample, ascending
  std::string note;
};

// The weighted mean of the grains (weights 1/sigma^2) with se = 1/sqrt(sum
// w), the MSWD when there are two or more, lo and hi age -+ 1.96 se.
MdaResult weighted_mean(const MdaSample& s,
                        const std::vector<std::size_t>& grains);

MdaResult youngest_single_grain(const MdaSample& s);
// The first cluster of at least `least` grains overlapping at `k` sigma,
// the grains sorted by age + k sigma; the grains in that order.
std::vector<std::size_t> youngest_cluster(const MdaSample& s, double k,
                                          std::size_t least);
MdaResult youngest_cluster_1s(const MdaSample& s);
MdaResult youngest_cluster_2s(const MdaSample& s);
MdaResult youngest_three_any(const MdaSample& s);
MdaResult youngest_three_overlapping(const MdaSample& s);
MdaResult youngest_statistical_population(const MdaSample& s);

// The sample's probability density profile over 0 to the oldest age + 3
// sigma on pdprofile's grid, and its peaks as YPP and tau read them.
struct MdaProfile {
  std::vector<double> x, density;
  std::vector<profiles::Peak> peaks;
};
MdaProfile mda_profile(const MdaSample& s);
MdaResult youngest_graphical_peak(const MdaSample& s, const MdaProfile& p);
MdaResult tau_method(const MdaSample& s, const MdaProfile& p);

// The Monte Carlo YDZ with this many draws and bins; the same seed gives
// the same draws on every machine.
inline constexpr int kYdzDraws = 10000;
inline constexpr int kYdzBins = 100;
inline constexpr uint64_t kDefaultSeed = 1;
MdaResult youngest_detrital_zircon(const MdaSample& s, uint64_t seed);

// Galbraith and Laslett's three-parameter minimum age model at its global
// maximum of the likelihood. Where that maximum is the model's boundary (no
// dispersion, or every grain at the minimum: one population), the age is
// the weighted mean of the log ages; a note says so, as it says when no
// grain is at the minimum.
enum class MlaBoundary {
  None,
  OnePopulation,  // no dispersion, or every grain at the minimum
  NoneAtMinimum,  // no grain at the minimum: p = 0
};
struct MlaFit {
  double gamma = 0;  // the minimum log age
  double sigma = 0;  // the dispersion of the log ages above it
  double p = 0;      // the proportion at the minimum
  double log_likelihood = 0;
  MlaBoundary boundary = MlaBoundary::None;
};
// The fit on the grains' log ages and relative errors; nullopt when the
// model cannot take the sample (fewer than 3 grains, an age of 0 or below,
// an error below 1e-12 of its age, which minimum_age_model's note names).
std::optional<MlaFit> fit_minimum_age_model(const MdaSample& s);
MdaResult minimum_age_model(const MdaSample& s);

// One method on one sample; the profile is made on first need.
class MdaRun {
 public:
  MdaRun(const MdaSample& sample, uint64_t seed)
      : sample_(sample), seed_(seed) {}
  MdaResult result(MdaMethod method);

 private:
  const MdaSample& sample_;
  uint64_t seed_;
  std::optional<MdaProfile> profile_;
};

}  // namespace statistics
