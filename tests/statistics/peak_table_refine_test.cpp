// The peaks table's x: at the sample's exact maximum for one of pdprofile's
// profiles with its sample, at the grid's row for a KDE (its kernels are
// not the pairs' curves) and for a profile without its sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "samples/profile_text.h"
#include "statistics/peak_table.h"

namespace statistics {
namespace {

PeaksRequest request_of(bool with_sample, profiles::ProfileKind kind) {
  std::vector<float> value{10, 12.5f}, error{2, 1.5f};
  PeaksRequest request;
  request.options.min_pairs = 1;
  request.profiles.push_back(samples::profile_as_written(
      engine::compute_profile(engine::walk_grid(0, 30), value.data(),
                              error.data(), value.size()),
      "s", "s"));
  request.kinds = {kind};
  if (with_sample) {
    samples::NamedSample s{"s", "s", {}};
    s.pairs.value = value;
    s.pairs.error = error;
    request.samples.emplace_back(std::move(s));
    request.made_of_sample = {true};
  }
  return request;
}

TEST(PeakTableRefine, ExactForAProfileWithItsSampleOnly) {
  using profiles::ProfileKind;
  PeaksResult grid = find_peaks_table(request_of(false, ProfileKind::Prob));
  ASSERT_EQ(grid.peaks.size(), 1u);
  const double grid_x = grid.peaks[0].x;  // the row nearest 11.95309
  const struct {
    const char* why;
    bool with_sample;
    ProfileKind kind;
    double x;
  } cases[] = {
      {"a profile and its sample: to 0.001", true, ProfileKind::Prob, 11.953},
      {"a KDE of the sample keeps the grid's row", true, ProfileKind::Kde,
       grid_x},
      {"a profile of no known kind with its sample", true, ProfileKind::Other,
       11.953},
  };
  EXPECT_NE(grid_x, 11.953);
  for (const auto& c : cases) {
    PeaksResult r = find_peaks_table(request_of(c.with_sample, c.kind));
    ASSERT_EQ(r.peaks.size(), 1u) << c.why;
    EXPECT_DOUBLE_EQ(r.peaks[0].x, c.x) << c.why;
    // Density and share stay the grid row's.
    EXPECT_EQ(r.peaks[0].density, grid.peaks[0].density) << c.why;
    EXPECT_EQ(r.peaks[0].share, grid.peaks[0].share) << c.why;
  }
}

}  // namespace
}  // namespace statistics
