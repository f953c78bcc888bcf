#include "numeric_parse.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "power_of_ten.h"

namespace textio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool is_exponent_letter(char c) {
  c = to_upper(c);
  return c == 'D' || c == 'E' || c == 'Q';
}

// The top 32 bits beyond 0x19999999: 10 * M + 9 might not fit any more.
bool top_full(uint64_t m) { return (m >> 32) > 0x19999999u; }

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// An exponent written beyond the 32-bit range: so far out that no count of
// dropped digits brings the power back into the range.
constexpr int64_t kFarPower = int64_t{1} << 62;

// Steps 7 to 10: M * 10^n in double precision.
double scale_significand(uint64_t m, int64_t n) {
  // 7. Truncate M to its 53 leading bits (never rounded) and take it as a
  // double.
  int excess = 64 - std::countl_zero(m) - 53;
  if (excess > 0) m = (m >> excess) << excess;
  double d = static_cast<double>(m);

  // 8. Out of the 32-bit range the power gives infinity or zero by its sign,
  // and a zero M stays zero.
  if (n < kInt32Min || n > kInt32Max) {
    return (n > 0 && m != 0) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  // 9. Scale by P(k), the repeated squares of power_of_ten. 10. Below -307
  // split the division, so that P(k) stays finite and the subnormals are
  // reached.
  if (n < -307) {
    d = d / power_of_ten(uint32_t(-n - 307));
    d = d / power_of_ten(307);
  } else if (n > 0) {
    d = d * power_of_ten(uint32_t(n));
  } else if (n < 0) {
    d = d / power_of_ten(uint32_t(-n));
  }
  return d;
}

// M and the count of digits left out of it (negative: digits after the
// point taken into it).
struct Significand {
  uint64_t m = 0;
  int64_t drop = 0;
};

// Up to this many digits M stays below 10^18: every digit fits and M is
// never full.
constexpr size_t kShortDigits = 18;

// Step 5 for at most kShortDigits digits, all of them gathered in m: zeros
// after the point enter M only before a nonzero digit, so trailing ones are
// taken out again, exactly. One zero at a time: a division by the constant
// 10 is a multiplication.
Significand short_significand(uint64_t m, std::string_view fraction) {
  size_t taken = fraction.size();
  for (; taken > 0 && fraction[taken - 1] == '0'; --taken) m /= 10;
  return {m, -static_cast<int64_t>(taken)};
}

// Step 5 for any count of digits. A digit for which 10 * M + d would wrap
// leaves M full for the rest of the text, so that no later, smaller digit
// slips in behind it. drop is 64-bit: it moves by at most one a character.
Significand long_significand(std::string_view whole,
                             std::string_view fraction) {
  uint64_t m = 0;
  int64_t drop = 0;
  bool refused = false;
  auto full = [&] { return refused || top_full(m); };
  // Appends d when M is not full and 10 * M + d fits; false otherwise.
  auto append = [&](unsigned d) {
    // Up to this M, 10 * M + 9 fits and M is not full: no test can fail.
    if (!refused && m <= 0x1999999999999998u) {
      m = 10 * m + d;
      return true;
    }
    if (full()) return false;
    uint64_t next = 0;
    if (__builtin_mul_overflow(m, uint64_t{10}, &next) ||
        __builtin_add_overflow(next, uint64_t{d}, &next)) {
      refused = true;
      return false;
    }
    m = next;
    return true;
  };

  // 5.1 Integer digits: each one left out raises the power.
  for (char c : whole) {
    if (!append(unsigned(c - '0'))) ++drop;
  }

  // 5.2 Fraction digits; zeros wait until a nonzero digit follows them.
  int64_t z = 0;
  for (char c : fraction) {
    unsigned digit = unsigned(c - '0');
    if (full()) continue;
    if (digit == 0) {
      ++z;
      continue;
    }
    // A zero that meets a full M is dropped, and so are all after it.
    for (; z > 0 && append(0); --z) --drop;
    z = 0;
    if (append(digit)) --drop;
  }
  return {m, drop};
}

}  // namespace

bool _numcheck(std::string_view text, NumericCheck check) {
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-'))
    body.remove_prefix(1);
  if (body.empty()) return true;

  char first = to_upper(body[0]);
  if (first == 'I' || first == 'N') {
    if (!check.strict_nan) return true;
    if (body.size() < 3) return false;
    char word[3] = {to_upper(body[0]), to_upper(body[1]), to_upper(body[2])};
    return std::memcmp(word, "INF", 3) == 0 || std::memcmp(word, "NAN", 3) == 0;
  }

  if (check.relaxed) {
    for (char c : body) {
      if (!is_digit(c) && c != '+' && c != '-' && c != '.' &&
          !is_exponent_letter(c)) {
        return false;
      }
    }
    return true;
  }

  // A sign also sets the exponent mark: "1.5-3" is 1.5E-3, and nothing but
  // digits may follow the sign.
  bool point = false, exponent = false, sign = false;
  for (char c : body) {
    if (is_digit(c)) continue;
    if (c == '.') {
      if (point || exponent) return false;
      point = true;
    } else if (is_exponent_letter(c)) {
      if (exponent) return false;
      exponent = true;
    } else if (c == '+' || c == '-') {
      if (sign) return false;
      sign = exponent = true;
    } else {
      return false;
    }
  }
  return true;
}

DecimalParts scan_decimal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The end of the text reads as a NUL: no digit, sign or letter.
  auto peek = [&] { return p != end ? *p : '\0'; };
  auto digit_next = [&] { return p != end && is_digit(*p); };
  DecimalParts parts;

  // 1. Skip leading blanks and tabs.
  while (peek() == ' ' || peek() == '\t') ++p;

  // 2. Take the sign.
  if (peek() == '+' || peek() == '-') {
    parts.negative = *p == '-';
    ++p;
  }

  // 3. Infinity; 4. not-a-number. Nothing after the letter is looked at.
  char lead = to_upper(peek());
  if (lead == 'I' || lead == 'N') {
    parts.kind = lead == 'I' ? DecimalParts::Kind::Infinity
                             : DecimalParts::Kind::NotANumber;
    return parts;
  }

  // 5. Gather the significand from the integer and the fraction digits.
  // Every digit goes into m on the way; it is M itself when they number at
  // most kShortDigits (wrapped and unused otherwise).
  uint64_t m = 0;
  const char* whole_begin = p;
  for (; digit_next(); ++p) m = 10 * m + unsigned(*p - '0');
  const std::string_view whole(whole_begin, size_t(p - whole_begin));
  std::string_view fraction;
  if (peek() == '.') {
    const char* fraction_begin = ++p;
    for (; digit_next(); ++p) m = 10 * m + unsigned(*p - '0');
    fraction = std::string_view(fraction_begin, size_t(p - fraction_begin));
  }
  const Significand significand = whole.size() + fraction.size() <= kShortDigits
                                      ? short_significand(m, fraction)
                                      : long_significand(whole, fraction);

  // 6. Read the exponent. Digits beyond the 32-bit range make it far out
  // whatever follows; anything after the digits is not read.
  if (is_exponent_letter(peek())) ++p;
  bool exp_negative = false;
  if (peek() == '+' || peek() == '-') {
    exp_negative = *p == '-';
    ++p;
  }
  int64_t x = 0;
  for (; digit_next(); ++p) {
    if (x == kFarPower) continue;
    x = 10 * x + (*p - '0');
    if (x > kInt32Max) x = kFarPower;
  }

  parts.significand = significand.m;
  parts.power = significand.drop + (exp_negative ? -x : x);
  return parts;
}

std::optional<DecimalParts> scan_plain_decimal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  DecimalParts parts;
  if (p != end && (*p == '+' || *p == '-')) parts.negative = *p++ == '-';
  uint64_t m = 0;
  auto take_digits = [&] {
    for (unsigned digit; p != end && (digit = unsigned(*p - '0')) < 10; ++p) {
      m = 10 * m + digit;
    }
  };
  const char* const whole_begin = p;
  take_digits();
  const auto whole = size_t(p - whole_begin);
  const char* fraction_begin = p;
  if (p != end && *p == '.') {
    fraction_begin = ++p;
    take_digits();
  }
  const std::string_view fraction(fraction_begin, size_t(p - fraction_begin));
  const auto digits = whole + fraction.size();
  if (p != end || digits == 0 || digits > kShortDigits) return std::nullopt;
  const Significand significand = short_significand(m, fraction);
  parts.significand = significand.m;
  parts.power = significand.drop;
  return parts;
}

double scale_decimal(const DecimalParts& parts) {
  double d = 0.0;
  switch (parts.kind) {
    case DecimalParts::Kind::Infinity:
      d = std::numeric_limits<double>::infinity();
      break;
    case DecimalParts::Kind::NotANumber:
      // The all-ones not-a-number: its float rounding is 7FFFFFFF.
      d = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});
      break;
    case DecimalParts::Kind::Finite:
      d = scale_significand(parts.significand, parts.power);
      break;
  }
  // 11. Set the sign last, on the double.
  if (parts.negative) {
    d = std::bit_cast<double>(std::bit_cast<uint64_t>(d) | 0x8000000000000000u);
  }
  return d;
}

double _ascii_dbl(std::string_view text) {
  return scale_decimal(scan_decimal(text));
}

}  // namespace textio
