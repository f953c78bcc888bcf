#include "samples/sample_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/x_column.h"
#include "samples/kde_file.h"
#include "samples/profile_grid.h"
#include "samples/profile_text.h"
#include "suite/error.h"

namespace samples {

namespace {

// Other grids made again whole, where the likeliest grid does not give the
// file's rows and they give the row where it failed.
constexpr int kGridsMadeWhole = 16;
// Of the profile's highest density, where no grid writes the x column.
constexpr double kTolerance = 0.01;

// The pairs as the profile was made of them: values, and the widths of
// their curves.
struct Curves {
  const std::vector<float>& value;
  std::span<const float> width;
  int32_t count() const { return static_cast<int32_t>(value.size()); }
};

std::vector<float> sums_at(const std::vector<float>& x, const Curves& curves) {
  return engine::kernel_sums(x, curves.value.data(), curves.width.data(),
                             curves.value.size());
}

std::string joined(const profiles::RowTexts& row) {
  return std::string(row.x) + " " + std::string(row.density) + " " +
         std::string(row.cumulative);
}

// The record pdprofile writes for a row, as the fields of a file row; none
// where it is not three numbers.
std::optional<profiles::RowTexts> fields_of(std::string_view record) {
  std::string_view fields[3];
  std::size_t at = 0;
  for (std::string_view& field : fields) {
    at = record.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = std::min(record.find(' ', at), record.size());
    field = record.substr(at, end - at);
    at = end;
  }
  if (record.find_first_not_of(' ', at) != std::string_view::npos)
    return std::nullopt;
  return profiles::RowTexts{fields[0], fields[1], fields[2]};
}

struct RowDifference {
  std::size_t row;   // from 0
  std::string ours;  // the row's fields as the pairs make it
};

// A profile made again over one grid: the points, their sums, and the
// first row whose text is not the file's.
struct Remade {
  engine::Grid grid;
  std::vector<float> sums;
  std::optional<RowDifference> difference;
};

// From row `from` on (the grid may end before the file).
std::optional<RowDifference> first_difference(
    const std::vector<profiles::RowTexts>& rows, const engine::Grid& grid,
    const std::vector<float>& sums, int32_t count, std::size_t from = 0) {
  std::vector<engine::ProfileRow> made =
      engine::profile_rows(grid, sums, count);
  for (std::size_t k = from; k < made.size(); ++k) {
    std::string record = profile_row_text(made[k]);
    std::optional<profiles::RowTexts> f = fields_of(record);
    if (!f || f->x != rows[k].x || f->density != rows[k].density ||
        f->cumulative != rows[k].cumulative) {
      return RowDifference{k, f ? joined(*f) : record};
    }
  }
  return std::nullopt;
}

// The sums over another grid: a row's sum depends on its x alone, so the
// rows at the points of the first grid tried keep its sums, and only the
// others are summed.
std::vector<float> sums_over(const engine::Grid& grid, const Remade& first,
                             const Curves& curves) {
  std::vector<float> sums(grid.x.size());
  std::vector<float> others;
  for (std::size_t k = 0; k < grid.x.size(); ++k) {
    if (k >= first.grid.x.size() || grid.x[k] != first.grid.x[k])
      others.push_back(grid.x[k]);
  }
  std::vector<float> other_sums = sums_at(others, curves);
  for (std::size_t k = 0, o = 0; k < grid.x.size(); ++k) {
    bool same = k < first.grid.x.size() && grid.x[k] == first.grid.x[k];
    sums[k] = same ? first.sums[k] : other_sums[o++];
  }
  return sums;
}

// The likeliest range of an x column. The profiles pdstats checks one
// after another mostly share one x column, so the last column's search is
// kept (ranges_writing gives the same range for the same texts).
std::optional<ProfileRange> likeliest_range(
    const std::vector<std::string_view>& x) {
  static std::mutex mutex;
  static std::vector<std::string> last_x;
  static std::optional<ProfileRange> last_range;
  std::lock_guard<std::mutex> lock(mutex);
  if (!std::equal(x.begin(), x.end(), last_x.begin(), last_x.end())) {
    std::vector<ProfileRange> found = ranges_writing(x, 1);
    last_range.reset();
    if (!found.empty()) last_range = found.front();
    last_x.assign(x.begin(), x.end());
  }
  return last_range;
}

[[noreturn]] void refuse(const std::string& sample_path,
                         const profiles::Profile& profile, std::size_t pairs,
                         const std::string& finding) {
  throw suite::Error(sample_path + " is not the sample of " + profile.name +
                     ": its " + std::to_string(pairs) +
                     " pairs do not make it (" + finding +
                     "); give --samples in the profiles' order");
}

// Where no grid writes the x column: each row's density within the
// tolerance of the pairs' density at its x, over the x its text can stand
// for.
void check_densities(const std::vector<profiles::RowTexts>& rows,
                     const Curves& curves, const std::string& sample_path,
                     const profiles::Profile& profile) {
  const auto& density = profile.density;
  if (density.empty() ||
      !std::all_of(density.begin(), density.end(),
                   [](double d) { return std::isfinite(d); })) {
    return;
  }
  std::vector<float> low, mid, high;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    auto x = static_cast<float>(profile.x[k]);
    std::optional<TextBounds> b = text_bounds(rows[k].x);
    low.push_back(b ? static_cast<float>(b->lo) : x);
    mid.push_back(x);
    high.push_back(b ? static_cast<float>(b->hi) : x);
  }
  std::vector<float> at_low = sums_at(low, curves),
                     at_mid = sums_at(mid, curves),
                     at_high = sums_at(high, curves);
  double slack =
      kTolerance *
      *std::max_element(density.begin(), density.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b);
      });
  slack = std::fabs(slack);
  auto n = static_cast<float>(curves.count());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    double theirs[] = {at_low[k] / n, at_mid[k] / n, at_high[k] / n};
    double lo = *std::min_element(std::begin(theirs), std::end(theirs));
    double hi = *std::max_element(std::begin(theirs), std::end(theirs));
    if (curves.value.empty() || !(density[k] >= lo - slack) ||
        !(density[k] <= hi + slack)) {
      char numbers[160];
      std::snprintf(numbers, sizeof numbers,
                    "row %zu, at x = %g: the profile's density is %.6g, "
                    "theirs %.6g",
                    k + 1, profile.x[k], density[k],
                    curves.value.empty() ? 0.0 : theirs[1]);
      refuse(sample_path, profile, curves.value.size(), numbers);
    }
  }
}

}  // namespace

void check_sample_of_profile(const SamplePairs& pairs,
                             const std::string& sample_path,
                             const profiles::Profile& profile,
                             std::string_view text,
                             std::span<const float> errors) {
  // A KDE is made again from the pairs and its record.
  if (profiles::profile_kind(profile.name) == profiles::ProfileKind::Kde) {
    check_sample_of_kde(pairs, sample_path, profile);
    return;
  }
  if (errors.empty()) errors = pairs.error;
  if (errors.size() != pairs.value.size())
    throw std::invalid_argument("check_sample_of_profile: one error a pair");
  const Curves curves{pairs.value, errors};
  std::vector<profiles::RowTexts> rows = profiles::row_texts(text);
  if (rows.size() != profile.x.size())
    throw suite::Error(profile.name +
                       " changed while it was read: read it again");
  std::vector<std::string_view> x;
  x.reserve(rows.size());
  for (const auto& row : rows) x.push_back(row.x);

  std::optional<ProfileRange> range = likeliest_range(x);
  if (!range) {
    check_densities(rows, curves, sample_path, profile);
    return;
  }
  Remade first;
  first.grid = engine::walk_grid(range->xmin, range->xmax);
  first.sums = sums_at(first.grid.x, curves);
  first.difference =
      first_difference(rows, first.grid, first.sums, curves.count());
  if (!first.difference) return;

  // Other grids whose walks write the same x column: an xmax typed with
  // more digits than the shortest that fits gives another step, and the
  // same points or nearly. Each is first made up to the row where the first
  // grid failed, from the first grid's sums wherever it has the same points.
  const std::size_t row = first.difference->row;
  bool made = false, first_seen = false;
  int made_whole = 0;
  for_each_range(x, [&](const ProfileRange& other) {
    if (!first_seen) {
      first_seen = true;  // the grid tried above
      return true;
    }
    engine::Grid grid = engine::walk_grid(other.xmin, other.xmax);
    engine::Grid part;
    part.x.assign(grid.x.begin(),
                  grid.x.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    part.dx = grid.dx;
    if (first_difference(rows, part, sums_over(part, first, curves),
                         curves.count(), row))
      return true;
    made = !first_difference(rows, grid, sums_over(grid, first, curves),
                             curves.count());
    return !made && ++made_whole < kGridsMadeWhole;
  });
  if (made) return;
  refuse(sample_path, profile, pairs.value.size(),
         profile.name + ":" + std::to_string(row + 1) + " reads \"" +
             joined(rows[row]) + "\", theirs \"" + first.difference->ours +
             "\"");
}

}  // namespace samples
