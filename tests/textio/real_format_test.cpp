/*
 * Tests the text written for a float and the decimal digit generator, which is also called
 * directly. Values from about 0.1 to just under 999999.5 take a fixed form of six digits, and
 * other finite values except zero take an exponent form of seven. The tables compare whole
 * strings, including the two lead-in characters, the second of which holds any minus sign. The
 * generator's tables spell out its digit string and exponent, so they also pin the digits left
 * behind the rounding position.
 */
#include "real_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace textio {
namespace {

// The formatter writes no terminator and returns the length, so the string is built from both.
// kRealTextMax is the most it writes.
std::string text_of(float x, bool no_lead_zero = false) {
  char buf[kRealTextMax];
  const int len = _wg_edit(x, no_lead_zero, buf);
  return std::string(buf, static_cast<size_t>(len));
}

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

struct TextCase {
  float value;
  const char* text;
  const char* name;
};

void expect_texts(const std::vector<TextCase>& cases, bool no_lead_zero) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(c.value, no_lead_zero), c.text);
  }
}

TEST(RealText, FixedForm) {
  // The six digits are counted without a lone leading zero, so the decimals shrink as the integer
  // part grows: 12.5000, then 100.000, then "123456." with its point kept. The count is settled
  // after rounding: 9.999995 carries to 10 and is shown with four decimals, not five.
  expect_texts(
      {
          {0.0f, "  0.000000", "zero"},
          {-0.0f, "  0.000000", "minus zero has no sign"},
          {1.0f, "  1.00000", "one"},
          {-1.0f, " -1.00000", "minus one"},
          {0.5f, "  0.500000", "half"},
          {0.1f, "  0.100000", "0.1 stored above"},
          {2.0f / 3.0f, "  0.666667", "two thirds"},
          {3.14159265f, "  3.14159", "pi"},
          {12.5f, "  12.5000", "12.5"},
          {-10.0f, " -10.0000", "minus ten"},
          {100.0f, "  100.000", "hundred"},
          {1234.5678f, "  1234.57", "1234.5677490234375"},
          {99999.95f, "  100000.", "rounds into six integer digits"},
          {123456.0f, "  123456.", "ends in the point"},
          {10.0f, "  10.0000", "ten"},
          {2.0f, "  2.00000", "two"},
          {-0.5f, " -0.500000", "minus half"},
          {0.3989423f, "  0.398942", "density peak"},
          {50.0f, "  50.0000", "fifty"},
          {-2.5f, " -2.50000", "minus 2.5"},
          {99.86501f, "  99.8650", "99.86501"},
          {0.39894f, "  0.398940", "0.39894"},
          {0.38958f, "  0.389580", "0.38958"},
          {9.999995f, "  10.0000", "carries into the next decade"},
          {0.9999997f, "  1.00000", "carries to one"},
      },
      false);
}

TEST(RealText, ExponentForm) {
  // One digit, a point and six decimals, then a signed exponent of two digits, which suffices
  // because floats end at E+38 and E-45. 16777216 is 1.6777216E+07, and its eighth digit, 6,
  // rounds the seventh up to 1.677722.
  expect_texts(
      {
          {1000000.0f, "  1.000000E+06", "million"},
          {1234567.0f, "  1.234567E+06", "seven digits"},
          {16777216.0f, "  1.677722E+07", "2^24"},
          {0.01f, "  1.000000E-02", "0.01 stored below"},
          {0.03f, "  3.000000E-02", "0.03"},
          {0.0175283f, "  1.752830E-02", "0.0175283"},
          {0.009765625f, "  9.765625E-03", "2^-10"},
          {-0.0999f, " -9.990000E-02", "negative small"},
          {1.0e-10f, "  1.000000E-10", "1e-10"},
          {std::numeric_limits<float>::max(), "  3.402823E+38", "largest"},
          {from_bits(1), "  1.401298E-45", "smallest subnormal"},
      },
      false);
}

// The float just below and just above each end of the fixed-form range.
TEST(RealText, FormBounds) {
  // The upper bound is where six digits run out: 999999.4375 still rounds to 999999, while
  // 999999.5 would reach 1000000. At the lower end, 0.099999994 rounds to 0.100000 and so counts
  // as fixed.
  expect_texts(
      {
          {0.099999994f, "  0.100000", "rounds up to the lower bound"},
          {0.09999995f, "  9.999995E-02", "stored just below 0.09999995"},
          {std::nextafter(0.09999995f, 1.0f), "  0.100000",
           "first float above 0.09999995"},
          {999999.4375f, "  999999.", "last float below 999999.5"},
          {999999.5f, "  9.999995E+05", "upper bound"},
          {999999.9375f, "  9.999999E+05", "last float below a million"},
      },
      false);
}

// Exact halves: below 10 they go up, above 10 the rounded scaling decides.
TEST(RealText, HalfwayCases) {
  // The scaling divides in double arithmetic, and an inexact quotient may fall below the half.
  // 2124481.5 then shows 4 as its eighth digit and stays at 2.124481, where rounding half to even
  // would give 2.124482. 0.029296875 is scaled without error, so its 5 is seen and goes up.
  expect_texts(
      {
          {1024.125f, "  1024.12", "quotient by 1000 rounds below the half"},
          {123456.5f, "  123456.", "quotient by 1e5 rounds below the half"},
          {2124481.5f, "  2.124481E+06", "quotient by 1e6 rounds below"},
          {0.029296875f, "  2.929688E-02", "scaled up exactly, goes up"},
          {0.125f, "  0.125000", "no rounding needed"},
          {1.000005f, "  1.00001", "decimal half stored above"},
          {4.000005f, "  4.00000", "decimal half stored below"},
      },
      false);
}

TEST(RealText, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN shows its sign bit, unlike minus zero, which prints without a sign. The NaNs are built
  // from bit patterns so that sign and kind are fixed.
  expect_texts(
      {
          {from_bits(0x7fc00000u), "  NaN", "quiet NaN"},
          {from_bits(0xffc00000u), " -NaN", "0/0 keeps its sign bit"},
          {from_bits(0x7f800001u), "  NaN", "signalling NaN"},
          {inf, "  INF", "plus infinity"},
          {-inf, " -INF", "minus infinity"},
      },
      false);
}

TEST(RealText, NoLeadingZero) {
  // Just the zero before the point is dropped, making the text one character shorter. The choice
  // depends on the rounded value: 0.9999997 becomes 1.00000 and keeps its digit.
  expect_texts(
      {
          {0.5f, "  .500000", "half"},
          {0.0f, "  .000000", "zero"},
          {-0.0f, "  .000000", "minus zero"},
          {-0.25f, " -.250000", "negative"},
          {0.099999994f, "  .100000", "rounds up into the fixed form"},
          {0.9999997f, "  1.00000",
           "rounds up to one: a digit before the point"},
          {1.5f, "  1.50000", "above one"},
          {0.01f, "  1.000000E-02", "exponent form unchanged"},
      },
      true);
}

// The digits stand behind an implied point, so the value is 0.d1d2d3... times ten to the exponent:
// 1.0 is "1" with exponent 1, and 0.125 is "125" with exponent 0. n counts significant digits or
// decimals, depending on mode.
struct DigitCase {
  double value;
  int n;
  DigitMode mode;
  const char* digits;  // d1..d8; d9..d20 must be '0'
  int exponent;
  const char* name;
};

void expect_digits(const std::vector<DigitCase>& cases) {
  for (const DigitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DigitString d = _dbl_ascii(c.value, c.n, c.mode);
    EXPECT_EQ(std::string_view(d.digits, 8), c.digits);
    // The string has 20 places, but digits are generated for eight at most; the rest must be
    // filled with '0'.
    EXPECT_EQ(std::string_view(d.digits + 8, 12), "000000000000");
    EXPECT_EQ(d.exponent, c.exponent);
  }
}

constexpr DigitMode kFixed = DigitMode::Fixed;
constexpr DigitMode kSig = DigitMode::Significant;
// The double below 2 that a float can hold: 1.99999988079071044921875.
const double kBelowTwo = std::nextafter(2.0f, 0.0f);

TEST(DigitGenerator, Significant) {
  // The digit after the n-th decides. If it is 5 or more it becomes 0 and carries one to the left;
  // otherwise the string stays as it is. 9.96875 starts as 99687500 with exponent 1. For n = 2 the
  // 6 becomes 0, the carry runs through both nines, d1 becomes 1 and the exponent 2, while 87500
  // remains behind.
  expect_digits({
      {0.0, 7, kSig, "00000000", 0, "zero"},
      {1.0, 7, kSig, "10000000", 1, "one"},
      {0.029296875, 7, kSig, "29296880", -1, "d8 = 5 goes up"},
      {9.96875, 2, kSig, "10087500", 2,
       "carry through nines raises E, later digits untouched"},
      {99.96875, 3, kSig, "10008749", 3,
       "d5.. show that the quotient by 10 rounded down"},
      {kBelowTwo, 7, kSig, "20000000", 1, "carry from d8 through six nines"},
      {kBelowTwo, 8, kSig, "20000000", 1, "rounding digit capped at d8"},
      {2124481.5, 7, kSig, "21244814", 7, "rounded quotient below the half"},
      {std::ldexp(1.0, -149), 7, kSig, "14012984", -44, "float subnormal"},
      {static_cast<double>(std::numeric_limits<float>::max()), 7, kSig,
       "34028234", 39, "largest float"},
  });
}

TEST(DigitGenerator, Fixed) {
  // The number of digits kept is k = n + exponent, and digit k + 1 decides. 0.001953125 has
  // exponent -2: n = 3 gives k = 1, so the 9 turns the 1 into 2, while n = 1 gives k = -1 and
  // nothing is rounded. 999999.5 with n = 0 has k = 6, and its seventh digit, 5, carries through
  // to 1 with exponent 7.
  expect_digits({
      {0.125, 2, kFixed, "13000000", 0, "half up"},
      {0.375, 0, kFixed, "37500000", 0, "k = 0, d1 <= 4"},
      {0.5, 0, kFixed, "10000000", 1, "k = 0, d1 >= 5 becomes 1"},
      {0.001953125, 1, kFixed, "19531250", -2, "k < 0: unrounded"},
      {0.001953125, 2, kFixed, "19531250", -2, "k = 0, d1 <= 4"},
      {0.001953125, 3, kFixed, "20531250", -2, "k = 1"},
      {kBelowTwo, 5, kFixed, "20000008", 1, "carry leaves d8"},
      {1024.125, 2, kFixed, "10241249", 4, "rounded quotient below the half"},
      {0.099999994039535522, 7, kFixed, "10000004", 0,
       "seven decimals reach 0.1"},
      {999999.5, 0, kFixed, "10000000", 7, "six digits carry into seven"},
  });
}

// Far outside the float range: only defined behaviour and digit characters.
TEST(DigitGenerator, AnyDoubleGivesDigits) {
  const double values[] = {
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      std::nextafter(std::numeric_limits<double>::min(), 1.0),
      1e-300,
      1e300,
      -2.5,
  };
  for (double v : values) {
    // An n of -400 or 400 puts the rounding position far outside the 20 digits, so the generator
    // must limit it before touching the string.
    for (int n : {-400, 0, 7, 400}) {
      for (DigitMode mode : {kFixed, kSig}) {
        const DigitString d = _dbl_ascii(v, n, mode);
        // Covers all 20 places; for -2.5 this also means that no minus sign may appear among the
        // digits.
        for (char ch : d.digits) ASSERT_TRUE(ch >= '0' && ch <= '9') << v;
      }
    }
  }
}

}  // namespace
}  // namespace textio
