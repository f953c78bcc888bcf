/*
 * Builds a profile in two steps: kernel sums are gathered at each grid point, then divided by the
 * pair count and integrated into a cumulative percentage. The caller's feed hands over its pairs
 * before the sums are finished; the array overload is a feed that makes one call. On the log scale
 * the kernels are summed at ln x, while the rows still report x.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "profile_engine.h"

namespace engine {

namespace {

std::vector<ProfileRow> rows_of(const Grid& grid,
                                const std::vector<float>& sums, int32_t n,
                                ProfileScale scale) {
  std::vector<ProfileRow> rows(grid.x.size());
  float cumulative = 0.0f;
  for (size_t i = 0; i < grid.x.size(); ++i) {
    float density = sums[i] / static_cast<float>(n);
    // The sums were taken per unit of ln x; as d(ln x)/dx = 1/x, this gives density per unit of x.
    if (scale == ProfileScale::Log) density = density / grid.x[i];
    // The left-point integral already includes the current point.
    cumulative = add_left(grid.dx * density, cumulative);
    // Capping the running value, not just the output, makes later points go on from 1, so no row
    // exceeds 100.
    if (cumulative > 1.0f) cumulative = 1.0f;
    rows[i] = {grid.x[i], density, cumulative * 100.0f};
  }
  return rows;
}

}  // namespace

std::vector<ProfileRow> profile_rows(const Grid& grid,
                                     const std::vector<float>& sums,
                                     int32_t n) {
  return rows_of(grid, sums, n, ProfileScale::Linear);
}

std::vector<ProfileRow> compute_profile(
    const Grid& grid, const std::function<void(ProfileSums&)>& feed,
    ProfileScale scale) {
  std::vector<float> at;  // where the kernels are summed, for ln x
  if (scale == ProfileScale::Log) {
    at.resize(grid.x.size());
    for (size_t i = 0; i < grid.x.size(); ++i) {
      at[i] = static_cast<float>(std::log(double{grid.x[i]}));
    }
  }
  ProfileSums sums(scale == ProfileScale::Log ? at : grid.x);
  feed(sums);
  return rows_of(grid, sums.finish(), static_cast<int32_t>(sums.pairs_given()),
                 scale);
}

std::vector<ProfileRow> compute_profile(const Grid& grid, const float* value,
                                        const float* error, size_t count,
                                        ProfileScale scale) {
  return compute_profile(
      grid, [&](ProfileSums& sums) { sums.add_pairs(value, error, count); },
      scale);
}

}  // namespace engine
