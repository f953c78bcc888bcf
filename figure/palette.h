// The suite's colours: one a sample's curves, and the grey of keys.
#pragma once

#include <cstddef>

namespace figure {

// The grey of the legend's line-style key; no curve colour is near it.
inline constexpr const char* kKeyGrey = "#666666";

// How many curve colours there are before they repeat.
std::size_t palette_size();

// The colour of the i-th sample's curves (cycles after the last).
const char* curve_colour(std::size_t i);

}  // namespace figure
