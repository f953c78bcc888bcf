/*
 * Tests the reading of real numbers from text: a check that accepts or refuses the syntax, and a
 * conversion that yields a double. Most expected results are bit patterns, because comparing
 * values would miss the sign of a zero or a NaN. Table rows pass through expect_single or
 * expect_double, which convert the text and compare hex strings. The scan into sign, significand
 * and power is also tested apart from the scaling that follows it, and the one-pass scan of plain
 * decimals is held to the full scan's result. The last test uses strtod as its reference on random
 * short numbers.
 */
#include "numeric_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "power_of_ten.h"

namespace textio {
namespace {

// Bit patterns are compared as hex text, so that a failure shows them.
std::string hex(uint64_t bits, int width) {
  // The widest value printed is a double's 16 hex digits, which with the terminator take 17 bytes.
  char buf[24];
  // The cast is needed because uint64_t is unsigned long on some platforms, while llX expects
  // unsigned long long. Zero padding keeps both sides of a comparison the same length.
  std::snprintf(buf, sizeof buf, "%0*llX", width,
                static_cast<unsigned long long>(bits));
  return buf;
}

// The text's parts with scale added to their power, as a double.
double scaled(std::string_view text, int scale) {
  DecimalParts parts = scan_decimal(text);
  // The shift happens before any scaling, so no second multiplication can add its own rounding.
  // "1.5" scans to 15 with power -1; a scale of 2 makes the power 1, and 15 times 10 gives 150.
  parts.power += scale;
  return scale_decimal(parts);
}

// The text is converted to double first and then narrowed, so two roundings apply, and some
// expected floats depend on that. With scale 0 the public conversion is used; any other scale goes
// through the separate scan and scaling steps instead.
uint32_t single_bits(std::string_view text, int scale = 0) {
  float f =
      static_cast<float>(scale == 0 ? _ascii_dbl(text) : scaled(text, scale));
  return std::bit_cast<uint32_t>(f);
}

uint64_t double_bits(std::string_view text) {
  return std::bit_cast<uint64_t>(_ascii_dbl(text));
}

// A row may leave out why; the empty default then adds nothing to the failure trace.
struct SingleCase {
  const char* text;
  uint32_t bits;
  const char* why = "";
};

// Needed where narrowing to float would hide the difference under test, as with the low bits of a
// long significand.
struct DoubleCase {
  const char* text;
  uint64_t bits;
  const char* why = "";
};

void expect_single(const SingleCase& c, int scale = 0) {
  SCOPED_TRACE(std::string("text \"") + c.text + "\" " + c.why);
  EXPECT_EQ(hex(single_bits(c.text, scale), 8), hex(c.bits, 8));
}

void expect_double(const DoubleCase& c) {
  SCOPED_TRACE(std::string("text \"") + c.text + "\" " + c.why);
  EXPECT_EQ(hex(double_bits(c.text), 16), hex(c.bits, 16));
}

// Each of the two named flags is switched on alone here; the strict NaN test spells out their
// combination itself.
constexpr NumericCheck kDefault{};
constexpr NumericCheck kRelaxed{.relaxed = true};
constexpr NumericCheck kStrictNan{.strict_nan = true};

// ---------------------------------------------------------------- the check

TEST(NumericCheck, DefaultPasses) {
  // A pass promises fitting syntax, not a usable number: ".", "+" and the empty text hold no digit
  // and still pass. In "--1" the first minus is the number's sign and the second starts an
  // exponent. Text beginning with n passes even with "!" in it.
  for (const char* text :
       {"1.5",  "-1.5", "+.5", "1.", "1.5E",    "1.5d+3", "1.5Q3", "1.5-3",
        "15-2", "1E+",  ".",   "E5", "+",       "-",      "",      "--1",
        "++1",  "-0",   "Inf", "in", "Nothing", "N",      "nxyz!", "0000"}) {
    EXPECT_TRUE(_numcheck(text, kDefault)) << '"' << text << '"';
  }
}

TEST(NumericCheck, DefaultFails) {
  // There is room for one sign before the number and one that starts the exponent, so the third
  // plus of "+++1" has no place. Once a sign has started the exponent, neither a letter nor a
  // point may follow, which rules out "1-E5" and "1-.5".
  for (const char* text :
       {"1.2.3", "1.5E3.0", "1E5E3", "1+2-3", "1-E5", "0x1A", "1.5f", "'1.5'",
        "1E+-5",  // two signs in the exponent
        "1-.5",   // a sign starts the exponent, so no point may follow
        "+++1", "+-I", "*", "1*2", "1 2"}) {
    EXPECT_FALSE(_numcheck(text, kDefault)) << '"' << text << '"';
  }
}

TEST(NumericCheck, RelaxedPassesAndReadsAsFarAsTheSyntaxGoes) {
  const SingleCase cases[] = {
      {"1.2.3", 0x3F99999A, "reads 1.2"},
      {"1E5E3", 0x47C35000, "reads 1E5"},
      {"1+2-3", 0x42C80000, "reads 1E+2"},
      {"1-E5", 0x3F800000, "exponent sign without digits"},
      {"1.5E3.0", 0x44BB8000, "reads 1.5E3"},
  };
  // Each text must first fail the default check, which shows that the relaxed flag is what lets it
  // through. The conversion then stops at the first character that does not fit: "1+2-3" gives 1
  // with exponent 2, so 100, and the "-3" is ignored.
  for (const SingleCase& c : cases) {
    EXPECT_FALSE(_numcheck(c.text, kDefault)) << c.text;
    EXPECT_TRUE(_numcheck(c.text, kRelaxed)) << c.text;
    expect_single(c);
  }
}

TEST(NumericCheck, RelaxedStillTestsTheCharacterSet) {
  for (const char* text : {"0x1A", "1.5f", "'1.5'", "1 5", "1,5"}) {
    EXPECT_FALSE(_numcheck(text, kRelaxed)) << text;
  }
  // The accepted characters in a senseless order: with the relaxed flag, membership in this set is
  // enough.
  EXPECT_TRUE(_numcheck("+-.eEdDqQ0123456789", kRelaxed));
}

// After an optional sign, the first three letters must spell inf or nan in either case; what
// follows is free, so "inferior" and "+NaNx" pass. Numbers are unaffected, and adding the relaxed
// flag does not soften the demand.
TEST(NumericCheck, StrictNanDemandsInfOrNan) {
  const struct {
    const char* text;
    bool strict_passes;
  } cases[] = {
      {"N", false},  {"Nothing", false}, {"-n", false},      {"in", false},
      {"nan", true}, {"-Inf", true},     {"INFINITY", true}, {"inferior", true},
      {"iNf", true}, {"+NaNx", true},    {"1.5", true},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(_numcheck(c.text, kDefault)) << c.text;
    EXPECT_EQ(_numcheck(c.text, kStrictNan), c.strict_passes) << c.text;
    EXPECT_EQ(
        _numcheck(c.text, NumericCheck{.relaxed = true, .strict_nan = true}),
        c.strict_passes)
        << c.text;
  }
  // Only the view counts: "in" cut from "info" is too short.
  EXPECT_FALSE(_numcheck(std::string_view("info", 2), kStrictNan));
}

// ----------------------------------------------------------- the conversion

TEST(AsciiDbl, EdgeCases) {
  // Some rows rest on details of the scan. "1.5-3" is 15 with power -1 - 3 = -4, so 0.0015. In
  // "1.05" the zero is held back until the 5 shows that it counts, giving 105 and power -2. A lone
  // "-" gives minus zero because the sign is kept without digits. "1.0000000596046448" lies just
  // above the midpoint of two floats, but its double is the midpoint itself, so narrowing goes
  // down to the even neighbour.
  const SingleCase cases[] = {
      {"1.5", 0x3FC00000},
      {"5", 0x40A00000},
      {"0.1", 0x3DCCCCCD},
      {"123456789", 0x4CEB79A3},
      {"1.5E", 0x3FC00000, "letter without digits"},
      {"1.5D3", 0x44BB8000},
      {"1.5d+3", 0x44BB8000},
      {"1.5Q3", 0x44BB8000},
      {"1.5E3", 0x44BB8000},
      {"1.5-3", 0x3AC49BA6, "sign alone starts the exponent"},
      {"15-2", 0x3E19999A},
      {"-0", 0x80000000},
      {".", 0x00000000},
      {"+", 0x00000000},
      {"E5", 0x00000000},
      {"-", 0x80000000},
      {"--1", 0x80000000, "second minus is the exponent's"},
      {"3.4028235E38", 0x7F7FFFFF},
      {"3.4028236E38", 0x7F800000},
      {"1E39", 0x7F800000},
      {"-1E39", 0xFF800000},
      {"1E-45", 0x00000001},
      {"1E-46", 0x00000000},
      {"1.0000000596046448", 0x3F800000,
       "double is the float midpoint; ties to even"},
      {"Inf", 0x7F800000},
      {"infinity", 0x7F800000},
      {"in", 0x7F800000},
      {"-Inf", 0xFF800000},
      {"NaN", 0x7FFFFFFF},
      {"nan", 0x7FFFFFFF},
      {"N", 0x7FFFFFFF},
      {"Nothing", 0x7FFFFFFF},
      {"-NaN", 0xFFFFFFFF},
      {"1.05", 0x3F866666, "pending zero goes in before the 5"},
      {"-.5", 0xBF000000},
      {"1.E2", 0x42C80000},
      {"1E000000000000000000003", 0x447A0000, "leading exponent zeros"},
      {" \t1.5", 0x3FC00000, "leading blanks and tabs"},
      {"0E308", 0x00000000, "P(308) is finite"},
  };
  for (const SingleCase& c : cases) expect_single(c);
}

TEST(AsciiDbl, NeverReadsPastTheView) {
  // The character after each cut is one the conversion could use, so reading too far changes the
  // result: "1.5E" would become 1500 with the 3 that follows it.
  const char buffer[] = "1.5E3";
  expect_single({"", 0x00000000});
  EXPECT_EQ(hex(single_bits(std::string_view(buffer, 4)), 8),
            "3FC00000");  // "1.5E"
  EXPECT_EQ(hex(single_bits(std::string_view(buffer, 2)), 8),
            "3F800000");  // "1."
  EXPECT_EQ(hex(single_bits(std::string_view("123", 2)), 8),
            "41400000");  // "12"
}

TEST(AsciiDbl, ZeroTimesInfinitePowerIsNotANumber) {
  // The NaN's own sign is the hardware's; only a "-" is sure to set it.
  for (const char* text : {"0E400", "0E309", "0.000E2147483647"}) {
    // 10^309 exceeds the largest double, so the power is infinite and zero times infinity is NaN.
    // "0E308" still gives zero, since its power is finite.
    float f = static_cast<float>(_ascii_dbl(text));
    EXPECT_TRUE(std::isnan(f)) << text;
  }
  float f = static_cast<float>(_ascii_dbl("-0E400"));
  EXPECT_TRUE(std::isnan(f));
  EXPECT_TRUE(std::signbit(f));
}

TEST(AsciiDbl, SplitDivisionBelowMinus307) {
  // 10^320 is infinite as one power, so a single division would give zero.
  const DoubleCase cases[] = {
      {"1E-320", 0x00000000000007E8},
      {"123456789E-330", 0x0000000000000019},
      {"1E-310", 0x000012688B70E62B},
  };
  // The results are subnormal, so their bits count steps of 2^-1074: 7E8 is 2024 steps, about
  // 1E-320, and 123456789E-330 comes to 25 steps.
  for (const DoubleCase& c : cases) expect_double(c);
  expect_single({"1E-320", 0x00000000, "far below the float subnormals"});
}

TEST(AsciiDbl, LongDigitStrings) {
  // Digits that no longer fit the 64-bit M are dropped, and each dropped integer digit raises the
  // power by one; dropped fraction digits change nothing. In the last row M is 1025 above the
  // midpoint 2^63 + 2^39, where doubles are 2048 apart. Truncation lands on the midpoint and the
  // float goes to the even 2^63, whereas rounding to nearest would step up.
  const SingleCase cases[] = {
      {"10000000000000000000000000", 0x69045951,
       "M = 10^19, six dropped digits"},
      {"12345678901234567890123", 0x642750AE, "more than 19 digits"},
      {"99999999999999999999", 0x60AD78EC},
      {"12345678901234567890.123", 0x5F2B54AA,
       "fraction after a full M is ignored"},
      {"1.000000000000000000000001", 0x3F800000,
       "zeros that meet a full M are dropped, without counting"},
      {"9223372586610590721", 0x5F000000,
       "truncated M is the float midpoint; rounding M would go above it"},
  };
  for (const SingleCase& c : cases) expect_single(c);

  // Doubles near 2^54 are 4 apart, so rounding 2^54 + 3 to nearest would give 2^54 + 4; the
  // expected bits are 2^54.
  const DoubleCase doubles[] = {
      {"18014398509481987", 0x4350000000000000,
       "2^54 + 3: low bits truncated, not rounded"},
      {"12345678901234567890.123", 0x43E56A95319D63E1},
      {"1.10E-30", 0x39B64F86CB9CEFB0,
       "trailing zero stays out of M: 11 / P(31)"},
  };
  for (const DoubleCase& c : doubles) expect_double(c);
}

// A digit that would wrap M past 64 bits is handled as for a full M, and M
// stays full for the rest of the text.
TEST(AsciiDbl, DigitThatWouldWrapIsRefused) {
  // In the first row M is 1844674407370955162 before the last digit, and ten times that is 2^64 +
  // 4. The final 0 is therefore dropped and the power becomes 1.
  const SingleCase cases[] = {
      {"18446744073709551620", 0x5F800000, "would wrap to 4"},
      {"18446744073709551615", 0x5F800000, "exactly 2^64 - 1 fits"},
      {"1844674407370955161.6", 0x5DCCCCCD, "fraction digit would wrap to 0"},
  };
  for (const SingleCase& c : cases) expect_single(c);

  // After the refused 6, a 5 would fit again; it must not enter M.
  const DoubleCase doubles[] = {
      {"184467440737095516165", 0x4424000000000000, "integer digit"},
      {"1844674407370955161.65E2", 0x4424000000000000, "fraction digit"},
  };
  // Both rows end as M = 1844674407370955161 with power 2, one from two dropped digits and the
  // other from E2, so they share their bits.
  for (const DoubleCase& c : doubles) expect_double(c);
}

// Out of the 32-bit range, infinity or zero by the sign of the exponent.
TEST(AsciiDbl, ExponentBeyond32Bits) {
  // The digits dropped or taken also move the power, so an exponent inside the range can still
  // leave it: 10^20 drops one digit, which adds 1 to 2147483647. A zero M keeps its zero and sign
  // here, unlike "0E400", which gives NaN.
  const SingleCase cases[] = {
      {"1E2147483647", 0x7F800000},
      {"1E2147483648", 0x7F800000, "exponent digits overflow"},
      {"1E-2147483648", 0x00000000},
      {"1E-2147483649", 0x00000000, "exponent digits overflow"},
      {"-1E99999999999999999999", 0xFF800000},
      {"-1E-99999999999999999999", 0x80000000},
      {"0E99999999999", 0x00000000, "zero M stays zero, no NaN"},
      {"-0E99999999999", 0x80000000},
      {"100000000000000000000E2147483647", 0x7F800000, "drop 1 + X overflows"},
      {"0.1E-2147483648", 0x00000000, "drop -1 - X overflows"},
  };
  for (const SingleCase& c : cases) expect_single(c);

  expect_single({"1E-2147483648", 0x00000000, "scale pushes n below the range"},
                -1);
  expect_single({"1E2147483647", 0x7F800000, "scale pushes n above the range"},
                1);
}

TEST(AsciiDbl, ScanTakesTheTextApartBeforeScaling) {
  using Kind = DecimalParts::Kind;
  struct Case {
    const char* text;
    Kind kind;
    bool negative;
    uint64_t significand;
    int64_t power;
  };
  // The power combines the written exponent with the position of the last digit kept. In "
  // -1.50E2" the trailing zero stays out, leaving 15 with one fraction digit, so the power is 2 -
  // 1 = 1. Infinity and NaN carry zeros in both number fields.
  const Case cases[] = {
      {"  -1.50E2", Kind::Finite, true, 15, 1},
      {"+0.0025", Kind::Finite, false, 25, -4},
      {"125-1", Kind::Finite, false, 125, -1},
      {"1.25d1", Kind::Finite, false, 125, -1},
      {"-inFinity", Kind::Infinity, true, 0, 0},
      {"NaN", Kind::NotANumber, false, 0, 0},
      {"12345678901234567890123", Kind::Finite, false, 12345678901234567890u,
       3},
      {"1E2147483647", Kind::Finite, false, 1, 2147483647},
      {"1.5E-2147483647", Kind::Finite, false, 15, -2147483648},
  };
  for (const Case& c : cases) {
    DecimalParts parts = scan_decimal(c.text);
    EXPECT_EQ(parts.kind, c.kind) << c.text;
    EXPECT_EQ(parts.negative, c.negative) << c.text;
    EXPECT_EQ(parts.significand, c.significand) << c.text;
    EXPECT_EQ(parts.power, c.power) << c.text;
  }
  // Exponent digits beyond the 32-bit range put the power far out, whatever
  // the digits dropped.
  EXPECT_GT(scan_decimal("0.001E2147483648").power, int64_t{1} << 40);
  EXPECT_LT(scan_decimal("1000E-2147483648").power, -(int64_t{1} << 40));
}

TEST(PowerOfTen, TableMadeAtBuildTimeHoldsTheRunTimeSquares) {
  // The argument is not known to the compiler: the squares are computed by
  // the processor here.
  volatile uint32_t count = kKeptPowers;
  for (uint32_t k = 0; k < count; ++k) {
    // Compared as bits, so a difference in the last place between the two ways of computing shows.
    EXPECT_EQ(std::bit_cast<uint64_t>(power_of_ten(k)),
              std::bit_cast<uint64_t>(squared_power(k)))
        << k;
  }
  // 10^22 is the largest power of ten that a double holds exactly, as 5^22 still fits in 53 bits.
  EXPECT_EQ(power_of_ten(22), 1e22);
  EXPECT_EQ(power_of_ten(400), squared_power(400));
}

TEST(AsciiDbl, PlainDecimalsTakeOnePass) {
  // Taken: the parts of the full scan, and every check passes.
  for (const char* text :
       {"123.4567", "-0.5", "+7", "1.", ".25", "0.000", "10.500", "100", "-0",
        "123456789012345678", "1234567890.12345678"}) {
    // The short scan must give the same parts, not just the same value. "10.500" has to come out
    // as 105 with power -1, because 10500 with power -3 would fail here.
    const std::optional<DecimalParts> plain = scan_plain_decimal(text);
    ASSERT_TRUE(plain.has_value()) << text;
    const DecimalParts full = scan_decimal(text);
    EXPECT_EQ(plain->negative, full.negative) << text;
    EXPECT_EQ(plain->significand, full.significand) << text;
    EXPECT_EQ(plain->power, full.power) << text;
    // A taken text must pass under all three settings, or the short path would admit something the
    // check refuses.
    EXPECT_TRUE(_numcheck(text, kDefault) && _numcheck(text, kRelaxed) &&
                _numcheck(text, kStrictNan))
        << text;
  }
  // Left to the check and the full scan.
  for (const char* text :
       {"1.2.3", "1E5", "1-2", "NaN", "inf", "+", ".", "", "1 2",
        "1234567890123456789", "0.000000000000000001", "--1", "1,5"}) {
    // An empty result is no verdict on the text: "1E5" is valid and "1.2.3" depends on the
    // setting. Eighteen digits are taken above, while the text of nineteen is left to the full
    // scan.
    EXPECT_FALSE(scan_plain_decimal(text).has_value()) << text;
  }
}

TEST(AsciiDbl, ScaleIsAddedToThePower) {
  expect_single({"1.5", 0x43160000, "150"}, 2);
  // The scan gives 15 with power 2; adding -3 leaves -1, and 15 / 10 is exactly 1.5.
  expect_single({"1.5E3", 0x3FC00000, "1.5"}, -3);
}

TEST(AsciiDbl, DoubleTargetSpecials) {
  const DoubleCase cases[] = {
      {"-0", 0x8000000000000000},
      {"Inf", 0x7FF0000000000000},
      {"-inf", 0xFFF0000000000000},
      {"NaN", 0x7FFFFFFFFFFFFFFF},
      {"-nan", 0xFFFFFFFFFFFFFFFF},
      {"1.0000000596046448", 0x3FF0000010000000, "not rounded to float"},
  };
  for (const DoubleCase& c : cases) expect_double(c);
}

// With fewer than 16 significant digits and a power of ten within +-22, M and
// P(k) are exact and one correctly rounded operation gives the nearest double.
TEST(AsciiDbl, ShortTextsMatchTheNearestDouble) {
  // The fixed seed repeats the same texts on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937_64 rng(0x5EED1234);
  auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  const char* letters[] = {"E", "e", "D", "d", "Q", "q", ""};
  for (int iteration = 0; iteration < 20000; ++iteration) {
    // At most 15 digits keep M below 10^15, which is under 2^53 and therefore exact in a double.
    int total = pick(1, 15);
    int int_digits = pick(0, total);
    int frac_digits = total - int_digits;
    // With 5 fraction digits x runs from -17 to 22, so n runs from -22 to 17.
    int x = pick(frac_digits - 22,
                 22);  // n = x - (fraction digits taken) in [-22, 22]

    std::string sign = pick(0, 2) == 0 ? "-" : (pick(0, 1) ? "+" : "");
    std::string int_part, frac_part;
    for (int k = 0; k < int_digits; ++k) int_part += char('0' + pick(0, 9));
    for (int k = 0; k < frac_digits; ++k) frac_part += char('0' + pick(0, 9));
    // The point is required before fraction digits and added to a quarter of the whole numbers, so
    // forms like "12." occur too. As total is at least 1, some digit is present.
    std::string mantissa =
        int_part + (frac_digits > 0 || pick(0, 3) == 0 ? "." : "") + frac_part;

    // Without a letter the exponent must have a sign, or its digits would run into the mantissa:
    // "15" and "2" would read as 152.
    std::string letter = letters[pick(0, 6)];
    std::string exp_sign =
        x < 0 ? "-" : (letter.empty() || pick(0, 1) ? "+" : "");
    std::string exponent = letter + exp_sign + std::to_string(std::abs(x));
    if (x == 0 && pick(0, 1)) exponent.clear();

    std::string text = sign + mantissa + exponent;
    // strtod knows neither D nor Q nor an exponent without a letter, so it gets the same number
    // respelled with "e".
    std::string c_text = sign + mantissa + "e" + std::to_string(x);
    SCOPED_TRACE(text);
    ASSERT_TRUE(_numcheck(text, kDefault));
    double expected = std::strtod(c_text.c_str(), nullptr);
    ASSERT_EQ(hex(double_bits(text), 16),
              hex(std::bit_cast<uint64_t>(expected), 16));
    ASSERT_EQ(hex(single_bits(text), 8),
              hex(std::bit_cast<uint32_t>(static_cast<float>(expected)), 8));
  }
}

}  // namespace
}  // namespace textio
