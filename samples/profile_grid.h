// The range a profile file was made over, found again from its x column.
// pdprofile writes each x with six or seven significant digits, too few to
// read xmin and xmax back, but the walk of the range it was given writes
// the very same texts again.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

// xmin and xmax as pdprofile read them.
struct ProfileRange {
  float xmin;
  float xmax;
};

// The text of an x as pdprofile writes it in a profile row, its lead-in
// dropped ("0.000000", "21.0000").
std::string written_x(float x);

// The numbers a written x can stand for: every float pdprofile writes as
// the text lies in [lo, hi] (half a unit of its last digit either side, and
// a hair more). None for a text that is not a finite number.
struct TextBounds {
  double lo, hi;
};
std::optional<TextBounds> text_bounds(std::string_view text);

// Hands take() each range whose walk (engine::walk_grid) writes exactly
// these x texts, one a row, each of another grid (xmin and range), the
// likeliest first: the xmin that reads as the first text, then xmax of the
// fewest digits. Stops where take() returns false or no more are found:
// none for fewer than two rows, or a column made by hand or by another
// program.
void for_each_range(std::span<const std::string_view> x_texts,
                    const std::function<bool(const ProfileRange&)>& take);

// Whether the walk of `range` writes exactly these x texts, one a row.
bool range_writes(const ProfileRange& range,
                  std::span<const std::string_view> x_texts);

// The first `most` ranges for_each_range finds.
std::vector<ProfileRange> ranges_writing(
    std::span<const std::string_view> x_texts, std::size_t most = 1);

// The range pdprofile's dialogue was likeliest given for a profile: of the
// ranges for_each_range finds (its first 256), those whose step fits the
// cumulative column (the running sum of the densities times the step) to
// 1e-5, which tells the step pdprofile summed with; of them the ones of
// xmax with the fewest significant digits (what users type), and of those
// the nearest fit; where none fits, the nearest of all. None where no walk
// writes the x texts, or the columns are not one row each.
std::optional<ProfileRange> range_of_profile(
    std::span<const std::string_view> x_texts, std::span<const double> density,
    std::span<const double> cumulative);

// The width on the x axis of each row of the grid a range walks: from
// halfway to the row before to halfway to the row after, the first row
// reaching back as far as forward, the last forward to the walk's next
// point. On an even grid each is the grid's step.
std::vector<double> row_widths(ProfileRange range);

}  // namespace samples
