// The text of one 32-bit real in a free-form output record: the lead-in
// (two blanks, or a blank and "-"), then a fixed form with six significant
// digits or an exponent form with seven, or NaN / INF.
#pragma once

#include <cstdint>

namespace textio {

// The longest text: lead-in and a 12-character exponent form.
inline constexpr int kRealTextMax = 14;

// Digits 0.d1d2...d20 x 10^exponent of a magnitude (d9..d20 are always '0').
struct DigitString {
  char digits[20];
  int exponent;
};

enum class DigitMode { Fixed, Significant };

// The digit generator: in Fixed mode n digits after the decimal point, in
// Significant mode n significant digits, rounded half up on the truncated
// eight-digit string.
DigitString _dbl_ascii(double magnitude, int n, DigitMode mode);

// Writes the text of x (lead-in included) into out; returns its length.
int _wg_edit(float x, bool no_lead_zero, char* out);

}  // namespace textio
