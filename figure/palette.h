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

// The colour of text in the i-th sample's hue (cycles as the curves do):
// its curve colour where that reads on white (a contrast of 4.5:1 or more
// by WCAG 2's relative luminance), else the same hue darkened until it
// does. Lines keep the lighter colours, which tell the hues apart best.
const char* text_colour(std::size_t i);

}  // namespace figure
