#include "real_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "power_of_ten.h"

namespace textio {

namespace {

constexpr int kFractionBits = 52;
constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;
constexpr int kDigitCount = 20;
constexpr int kTruncatedDigits = 8;

constexpr uint32_t kFloatSign = 0x80000000u;
constexpr uint32_t kFloatExponent = 0x7f800000u;
constexpr uint32_t kFloatFraction = 0x007fffffu;

// Six significant digits in the fixed form, seven in the exponent form.
constexpr int kFixedDigits = 6;
constexpr int kExponentFormDigits = 7;

// NaN or INF, without lead-in; the sign is already in the lead-in.
int _nanorinf(uint32_t bits, char* out) {
  std::string_view text = (bits & kFloatFraction) != 0 ? "NaN" : "INF";
  std::copy(text.begin(), text.end(), out);
  return 3;
}

constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                     100000, 1000000, 10000000, 100000000};

// The eight truncated digits d1..d8 of a magnitude as one integer T, with
// the magnitude 0.d1d2...d8 x 10^exponent; every digit after d8 is 0.
struct Digits {
  uint32_t t;
  int exponent;
};

// "00" to "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes d1..d8 and then zeros up to digit 20.
void spell(Digits d, char (&digits)[20]) {
  std::fill(std::begin(digits), std::end(digits), '0');
  uint32_t t = d.t;
  for (int i = kTruncatedDigits - 2; i >= 0; i -= 2) {
    std::memcpy(digits + i, kDigitPairs.data() + 2 * (t % 100), 2);
    t /= 100;
  }
}

// d1..d6 as six characters in one word, d1 in its lowest byte.
uint64_t digit_word(Digits d) {
  uint64_t word = 0;
  uint32_t t = d.t / 100;
  for (int shift = 32; shift >= 0; shift -= 16) {
    uint16_t pair;
    std::memcpy(&pair, kDigitPairs.data() + 2 * (t % 100), 2);
    word |= uint64_t{pair} << shift;
    t /= 100;
  }
  return word;
}

// Stores the len (at most 8) lowest bytes of word at out, lowest first, and
// nothing after them.
void store_low_bytes(uint64_t word, int len, char* out) {
  if (len & 8) {
    std::memcpy(out, &word, 8);
    return;
  }
  if (len & 4) {
    const auto part = static_cast<uint32_t>(word);
    std::memcpy(out, &part, 4);
    out += 4;
    word >>= 32;
  }
  if (len & 2) {
    const auto part = static_cast<uint16_t>(word);
    std::memcpy(out, &part, 2);
    out += 2;
    word >>= 16;
  }
  if (len & 1) *out = static_cast<char>(word);
}

// Fixed form with q digits after the point, from the digits rounded at the
// q-th decimal place; the caller chose q so that the rounded value has 6 - q
// digits before it.
int _wf_edit(Digits rounded_digits, int q, bool no_lead_zero, char* out) {
  // The clamps only keep the indexing inside the digit buffer; for every
  // float E + q = 6.
  const int whole = std::clamp(rounded_digits.exponent, 0, kDigitCount);
  const int last = std::min(whole + std::max(q, 0), kDigitCount);
  // Always whole <= last; tested all the same, so that the checkers see every
  // shift below stay under 64 bits.
  if (std::endian::native == std::endian::little && last <= kFixedDigits &&
      whole <= last) {
    // Every float: at most eight characters, put together in one word with
    // the point inserted after d_whole.
    const uint64_t digits = digit_word(rounded_digits);
    uint64_t text = 0;
    int len = 0;
    if (whole == 0) {
      // 2. Below 1 after rounding: d1... are all decimals.
      const int lead = no_lead_zero ? 0 : 1;
      text = (no_lead_zero ? 0 : uint64_t{'0'}) | uint64_t{'.'} << (8 * lead) |
             digits << (8 * (lead + 1));
      len = lead + 1 + last;
    } else {
      // 3. d1..dE before the point.
      const uint64_t before = digits & ((uint64_t{1} << (8 * whole)) - 1);
      const uint64_t after = (digits >> (8 * whole)) << (8 * (whole + 1));
      text = before | uint64_t{'.'} << (8 * whole) | after;
      len = last + 1;
    }
    store_low_bytes(text, len, out);
    return len;
  }
  char digits[kDigitCount];
  spell(rounded_digits, digits);
  int len = 0;
  if (whole == 0) {
    if (!no_lead_zero) out[len++] = '0';
  } else {
    for (int i = 0; i < whole; ++i) out[len++] = digits[i];
  }
  out[len++] = '.';
  for (int i = whole; i < last; ++i) out[len++] = digits[i];
  return len;
}

Digits rounded(Digits r, int n, DigitMode mode);

// d1.d2...d7E+XX; always 12 characters for a float.
int _wed_edit(Digits truncated, char* out) {
  // 1. Round to seven significant digits.
  const Digits d =
      rounded(truncated, kExponentFormDigits, DigitMode::Significant);
  char digits[kDigitCount];
  spell(d, digits);
  // 2. Write the mantissa, then the exponent of the leading digit with its
  // sign and at least two digits.
  int len = 0;
  out[len++] = digits[0];
  out[len++] = '.';
  for (int i = 1; i < kExponentFormDigits; ++i) out[len++] = digits[i];
  out[len++] = 'E';
  const int e = d.exponent - 1;
  out[len++] = e >= 0 ? '+' : '-';
  const int a = e >= 0 ? e : -e;
  if (a >= 100) out[len++] = static_cast<char>('0' + a / 100);
  out[len++] = static_cast<char>('0' + a / 10 % 10);
  out[len++] = static_cast<char>('0' + a % 10);
  return len;
}

// Steps 1 to 6 of the digit generator: they do not depend on where the
// digits are rounded, so one value's several roundings share them.
Digits truncated_digits(double magnitude) {
  Digits r{0, 0};

  // 1. Take the value as a double; the sign bit is dropped so that only the
  // magnitude is ever looked at.
  const uint64_t bits =
      std::bit_cast<uint64_t>(magnitude) & ~(uint64_t{1} << 63);
  const double v = std::bit_cast<double>(bits);
  const int biased = static_cast<int>(bits >> kFractionBits);

  // 2. Zero has no digits (a widened float is never a double subnormal).
  // Infinities and NaNs are written before ever getting here.
  if (biased == 0 || biased == 0x7ff) return r;

  // 3. Estimate the decimal exponent, floor((B - 1023) * log10(2)) or one
  // less.
  const int c = ((biased - 1023) * 1233) >> 12;

  // 4. Bring v near [1, 10) with one rounded operation.
  double y = v;
  if (c > 0) {
    y = v / power_of_ten(static_cast<uint32_t>(c));
  } else if (c < 0) {
    y = v * power_of_ten(static_cast<uint32_t>(-c));
  }

  // 5. Mend an estimate one too low.
  r.exponent = c + 1;
  if (y >= 10.0) {
    y = y / 10.0;
    r.exponent = c + 2;
  }

  // 6. Take eight truncated digits of y as fixed point with 52 fraction bits.
  // y < 10 leaves a shift of 0..3; y can fall a hair below 1 only for
  // doubles far outside the float range, so both directions are guarded.
  const uint64_t ybits = std::bit_cast<uint64_t>(y);
  const int yexp = static_cast<int>(ybits >> kFractionBits) - 1023;
  const uint64_t significand =
      (ybits & kFractionMask) | (uint64_t{1} << kFractionBits);
  uint64_t fixed = 0;
  if (yexp >= 0) {
    fixed = significand << std::min(yexp, 3);
  } else if (yexp > -64) {
    fixed = significand >> -yexp;
  }
  // The digits that taking the integer part and multiplying the fraction by
  // ten eight times would give, all at once: with F = fixed / 2^52 < 10,
  // every such step is exact, so the eight digits are floor(F * 10^7).
  const unsigned __int128 scaled = static_cast<unsigned __int128>(fixed) *
                                   kPowersOfTen[kTruncatedDigits - 1];
  r.t = static_cast<uint32_t>(scaled >> kFractionBits);
  return r;
}

// Step 7 with keep digits kept: a constant, so that no division is done.
template <size_t keep>
Digits round_keeping(Digits r) {
  constexpr uint32_t kPlace = kPowersOfTen[kTruncatedDigits - 1 - keep];
  if (r.t / kPlace % 10 < 5) return r;
  const uint32_t after = r.t % kPlace;
  const uint32_t head = r.t / (kPlace * 10) + 1;
  if (head == kPowersOfTen[keep]) {
    // Every kept digit was 9 (or none was kept): "1" and zeros, one kPlace up.
    r.t = kPowersOfTen[kTruncatedDigits - 1] + after;
    ++r.exponent;
  } else {
    r.t = head * kPlace * 10 + after;
  }
  return r;
}

template <size_t... keep>
constexpr auto rounders_for(std::index_sequence<keep...>) {
  return std::array{&round_keeping<keep>...};
}

// round_keeping for each count of digits kept, 0 to 7.
constexpr auto kRounders =
    rounders_for(std::make_index_sequence<kTruncatedDigits>{});

Digits rounded(Digits r, int n, DigitMode mode) {
  // 7. Round half up at digit m = min(k + 1, 8) of the truncated string,
  // keeping the m - 1 digits before it. The digit at m becomes 0 and the
  // digits after it stay as they are; they are never shown.
  const long long k = mode == DigitMode::Significant
                          ? n
                          : static_cast<long long>(n) + r.exponent;
  if (k < 0) return r;
  return kRounders[static_cast<size_t>(
      std::min<long long>(k, kTruncatedDigits - 1))](r);
}

// The exponent rounded(r, n, DigitMode::Fixed) gives, without its digits:
// the rounding carries into a new leading digit exactly when the kept
// digits are all 9 and the next one is 5 or more, that is when T is at least
// 10^8 - 5 * 10^(7 - keep) (T < 10^8, as y < 10).
int exponent_after_rounding(Digits r, int n) {
  const long long k = static_cast<long long>(n) + r.exponent;
  if (k < 0) return r.exponent;
  const auto keep =
      static_cast<size_t>(std::min<long long>(k, kTruncatedDigits - 1));
  const uint32_t carries_from = kPowersOfTen[kTruncatedDigits] -
                                5 * kPowersOfTen[kTruncatedDigits - 1 - keep];
  return r.exponent + (r.t >= carries_from ? 1 : 0);
}

}  // namespace

DigitString _dbl_ascii(double magnitude, int n, DigitMode mode) {
  const Digits d = rounded(truncated_digits(magnitude), n, mode);
  DigitString text;
  spell(d, text.digits);
  text.exponent = d.exponent;
  return text;
}

int _wg_edit(float x, bool no_lead_zero, char* out) {
  uint32_t bits = std::bit_cast<uint32_t>(x);

  // 1. Minus zero prints as zero.
  if (bits == kFloatSign) bits = 0;

  // 2. Lead-in.
  out[0] = ' ';
  out[1] = (bits & kFloatSign) != 0 ? '-' : ' ';
  char* body = out + 2;

  // 3. Special values.
  if ((bits & kFloatExponent) == kFloatExponent) {
    return 2 + _nanorinf(bits, body);
  }

  // 4. Fixed form for zero and 0.09999995 <= |x| < 999999.5.
  const double magnitude = std::bit_cast<float>(bits & ~kFloatSign);
  const Digits truncated = truncated_digits(magnitude);
  // 4.1 Exponent after rounding to seven decimal places.
  const int e1 = exponent_after_rounding(truncated, 7);
  // 4.2
  if (e1 < 0 || e1 > kFixedDigits) return 2 + _wed_edit(truncated, body);
  // 4.3 Exponent after rounding to six significant digits; it can gain one.
  const Digits d2 = rounded(truncated, kFixedDigits - e1, DigitMode::Fixed);
  const int e2 = d2.exponent;
  if (e2 > kFixedDigits) return 2 + _wed_edit(truncated, body);
  // Rounded at the same place again the digits would be those of 4.3.
  const int q = kFixedDigits - e2;
  const Digits d = e2 == e1 ? d2 : rounded(truncated, q, DigitMode::Fixed);
  return 2 + _wf_edit(d, q, no_lead_zero, body);
}

}  // namespace textio
