#include "real_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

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

// Fixed form with q digits after the point, from the digits rounded at the
// q-th decimal place; the caller chose q so that the rounded value has 6 - q
// digits before it.
int _wf_edit(const DigitString& d, int q, bool no_lead_zero, char* out) {
  // The clamps only keep the indexing inside the digit buffer; for every
  // float E + q = 6.
  const int whole = std::clamp(d.exponent, 0, kDigitCount);
  const int last = std::min(whole + std::max(q, 0), kDigitCount);
  int len = 0;
  if (whole == 0) {
    // 2. Below 1 after rounding: d1... are all decimals.
    if (!no_lead_zero) out[len++] = '0';
  } else {
    // 3. d1..dE before the point.
    for (int i = 0; i < whole; ++i) out[len++] = d.digits[i];
  }
  out[len++] = '.';
  for (int i = whole; i < last; ++i) out[len++] = d.digits[i];
  return len;
}

DigitString truncated_digits(double magnitude);
DigitString rounded(DigitString r, int n, DigitMode mode);

// d1.d2...d7E+XX; always 12 characters for a float.
int _wed_edit(const DigitString& truncated, char* out) {
  // 1. Seven significant digits.
  const DigitString d = rounded(truncated, kExponentFormDigits, DigitMode::Significant);
  // 2. Mantissa, then the exponent of the leading digit with its sign and
  // at least two digits.
  int len = 0;
  out[len++] = d.digits[0];
  out[len++] = '.';
  for (int i = 1; i < kExponentFormDigits; ++i) out[len++] = d.digits[i];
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
DigitString truncated_digits(double magnitude) {
  DigitString r;
  std::memset(r.digits, '0', sizeof r.digits);
  r.exponent = 0;

  // 1. The value as a double; the sign bit is dropped so that only the
  // magnitude is ever looked at.
  const uint64_t bits =
      std::bit_cast<uint64_t>(magnitude) & ~(uint64_t{1} << 63);
  const double v = std::bit_cast<double>(bits);
  const int biased = static_cast<int>(bits >> kFractionBits);

  // 2. Zero (a widened float is never a double subnormal). Infinities and
  // NaNs have no digits and are written before ever getting here.
  if (biased == 0 || biased == 0x7ff) return r;

  // 3. Decimal exponent estimate, floor((B - 1023) * log10(2)) or one less.
  const int c = ((biased - 1023) * 1233) >> 12;

  // 4. One rounded operation brings v near [1, 10).
  double y = v;
  if (c > 0) {
    y = v / power_of_ten(static_cast<uint32_t>(c));
  } else if (c < 0) {
    y = v * power_of_ten(static_cast<uint32_t>(-c));
  }

  // 5. The estimate may be one too low.
  r.exponent = c + 1;
  if (y >= 10.0) {
    y = y / 10.0;
    r.exponent = c + 2;
  }

  // 6. Eight truncated digits from y as fixed point with 52 fraction bits.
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
  for (int i = 0; i < kTruncatedDigits; ++i) {
    r.digits[i] = static_cast<char>('0' + (fixed >> kFractionBits));
    fixed &= kFractionMask;
    fixed *= 10;  // muld10
  }
  return r;
}

DigitString rounded(DigitString r, int n, DigitMode mode) {
  // 7. Round half up at digit m on the truncated string; the digits after
  // it are left as they are, they are never shown.
  const long long k =
      mode == DigitMode::Significant ? n : static_cast<long long>(n) + r.exponent;
  if (k < 0) return r;
  const int m = static_cast<int>(std::min<long long>(k + 1, kTruncatedDigits));
  char* d = r.digits;
  if (d[m - 1] >= '5') {
    d[m - 1] = '0';
    int i = m - 2;
    for (; i >= 0; --i) {
      if (d[i] != '9') {
        ++d[i];
        break;
      }
      d[i] = '0';
    }
    if (i < 0) {
      d[0] = '1';
      ++r.exponent;
    }
  }
  return r;
}

}  // namespace

DigitString _dbl_ascii(double magnitude, int n, DigitMode mode) {
  return rounded(truncated_digits(magnitude), n, mode);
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
  const DigitString truncated = truncated_digits(magnitude);
  // 4.1 Exponent after rounding to seven decimal places.
  const int e1 = rounded(truncated, 7, DigitMode::Fixed).exponent;
  // 4.2
  if (e1 < 0 || e1 > kFixedDigits) return 2 + _wed_edit(truncated, body);
  // 4.3 Exponent after rounding to six significant digits; it can gain one.
  const DigitString d2 = rounded(truncated, kFixedDigits - e1, DigitMode::Fixed);
  const int e2 = d2.exponent;
  if (e2 > kFixedDigits) return 2 + _wed_edit(truncated, body);
  // Rounded at the same place again the digits would be those of 4.3.
  const int q = kFixedDigits - e2;
  const DigitString d = e2 == e1 ? d2 : rounded(truncated, q, DigitMode::Fixed);
  return 2 + _wf_edit(d, q, no_lead_zero, body);
}

}  // namespace textio
