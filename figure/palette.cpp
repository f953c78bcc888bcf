#include "figure/palette.h"

#include <iterator>

namespace figure {

namespace {

// Okabe-Ito's six hues first, told apart with any colour vision. Its black
// and yellow are left out: black reads as the key's grey, and yellow fades
// on white. Then six darker hues of Paul Tol's schemes (indigo, wine, olive,
// green, purple, brown), each far from the others and from grey.
constexpr const char* kPalette[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#332288", "#882255",
                                    "#999933", "#117733", "#AA4499", "#661100"};

// The same hues, each channel scaled down by one factor (the least that
// gives 4.5:1 on white) where the curve colour gives less.
constexpr const char* kTextPalette[] = {
    "#0072B2", "#C25600", "#008662", "#A36186", "#9C6C00", "#3B7CA1",
    "#332288", "#882255", "#7A7A29", "#117733", "#AA4499", "#661100"};
static_assert(std::size(kTextPalette) == std::size(kPalette));

}  // namespace

std::size_t palette_size() { return std::size(kPalette); }

const char* curve_colour(std::size_t i) {
  return kPalette[i % std::size(kPalette)];
}

const char* text_colour(std::size_t i) {
  return kTextPalette[i % std::size(kTextPalette)];
}

}  // namespace figure
