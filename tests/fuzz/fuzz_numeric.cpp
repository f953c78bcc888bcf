// Fuzz target: the character check of a value text and its conversion.
//
// The input is one value text, byte for byte. Properties:
//  - the check, under each of the four flag settings, agrees with a plain
//    description of what passes: after one leading sign, an empty body, a
//    body led by I/N (with the strict flag: led by INF or NAN), with the
//    relaxed flag any body of digits, signs, points and D/E/Q letters, and
//    otherwise digits, at most one point, then at most one exponent letter,
//    then at most one sign, in that order, with digits anywhere;
//  - every text that passes some check converts without fault, and its
//    32-bit result is its 64-bit result rounded to single precision;
//  - I/N texts give the infinity or the all-ones not-a-number of their sign;
//  - other texts agree with the decimal the conversion reads (sign, digits,
//    point, digits, letter, exponent sign, exponent digits), taken as the
//    correctly rounded value by strtod: exactly in double when the
//    significand has at most 15 digits and the power of ten lies within
//    -22..22; otherwise within 1e-13 relative in double (where the double
//    range is not near) and at most one step away in float. A zero
//    significand gives a signed zero, or a not-a-number for powers of ten
//    from 309 up (zero times an infinite power).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numeric_parse.h"

namespace {

using textio::NumericCheck;

[[noreturn]] void fail(std::string_view text, const char* what) {
  std::fprintf(stderr, "property failed: %s\ntext (%zu bytes): \"", what,
               text.size());
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool letter(char c) {
  return upper(c) == 'D' || upper(c) == 'E' || upper(c) == 'Q';
}
bool sign(char c) { return c == '+' || c == '-'; }

// Digits, [point digits], [letter digits], [sign digits], and nothing else.
bool grammar_passes(std::string_view body) {
  size_t i = 0;
  auto digits = [&] {
    while (i < body.size() && digit(body[i])) ++i;
  };
  digits();
  if (i < body.size() && body[i] == '.') ++i, digits();
  if (i < body.size() && letter(body[i])) ++i, digits();
  if (i < body.size() && sign(body[i])) ++i, digits();
  return i == body.size();
}

bool expected_check(std::string_view text, NumericCheck flags) {
  std::string_view body = text;
  if (!body.empty() && sign(body[0])) body.remove_prefix(1);
  if (body.empty()) return true;
  const char lead = upper(body[0]);
  if (lead == 'I' || lead == 'N') {
    if (!flags.strict_nan) return true;
    if (body.size() < 3) return false;
    const std::string word{upper(body[0]), upper(body[1]), upper(body[2])};
    return word == "INF" || word == "NAN";
  }
  if (flags.relaxed) {
    for (char c : body) {
      if (!digit(c) && !sign(c) && c != '.' && !letter(c)) return false;
    }
    return true;
  }
  return grammar_passes(body);
}

// What the conversion reads of a text, in the order it reads it.
struct Reading {
  bool negative = false;
  char special = 0;  // 'I' or 'N', or 0 for a number
  std::string whole, fraction;
  bool exponent_negative = false;
  std::string exponent;
};

Reading read_text(std::string_view t) {
  Reading r;
  size_t i = 0;
  auto at = [&](size_t k) { return k < t.size() ? t[k] : '\0'; };
  while (at(i) == ' ' || at(i) == '\t') ++i;
  if (sign(at(i))) r.negative = at(i++) == '-';
  if (upper(at(i)) == 'I' || upper(at(i)) == 'N') {
    r.special = upper(at(i));
    return r;
  }
  while (digit(at(i))) r.whole += at(i++);
  if (at(i) == '.') {
    ++i;
    while (digit(at(i))) r.fraction += at(i++);
  }
  if (letter(at(i))) ++i;
  if (sign(at(i))) r.exponent_negative = at(i++) == '-';
  while (digit(at(i))) r.exponent += at(i++);
  return r;
}

// The exponent value, saturated just beyond the 32-bit range.
int64_t exponent_value(const std::string& digits) {
  int64_t x = 0;
  for (char c : digits)
    x = std::min<int64_t>(x * 10 + (c - '0'), int64_t{1} << 32);
  return x;
}

uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }

void check_conversion(std::string_view text) {
  const textio::DecimalParts parts = textio::scan_decimal(text);
  const double dbl = textio::_ascii_dbl(text);
  if (std::bit_cast<uint64_t>(dbl) !=
      std::bit_cast<uint64_t>(textio::scale_decimal(parts))) {
    fail(text, "64-bit result is not its parts scaled");
  }
  const float single = static_cast<float>(dbl);
  const uint32_t bits = float_bits(single);

  const Reading r = read_text(text);
  const uint32_t sign_bit = r.negative ? 0x80000000u : 0u;
  if (r.special != 0) {
    if (bits != (sign_bit | (r.special == 'I' ? 0x7F800000u : 0x7FFFFFFFu))) {
      fail(text, "infinity or not-a-number pattern");
    }
    return;
  }

  // Significant digits: leading zeros and trailing fraction zeros go.
  std::string fraction = r.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string significand = r.whole + fraction;
  significand.erase(0, significand.find_first_not_of('0'));
  const int64_t x = exponent_value(r.exponent);
  const int64_t power =
      (r.exponent_negative ? -x : x) - int64_t(fraction.size());

  if (significand.empty()) {
    const bool nan = !r.exponent_negative && x <= INT32_MAX && x >= 309;
    if (nan ? !std::isnan(single) : bits != sign_bit) {
      fail(text, "zero significand");
    }
    return;
  }

  std::string decimal = r.negative ? "-" : "";
  decimal += r.whole.empty() ? "0" : r.whole;
  decimal += "." + r.fraction + "e";
  decimal += r.exponent_negative ? "-" : "";
  decimal += x > 999999999 ? "999999999" : std::to_string(x);
  const double ref = std::strtod(decimal.c_str(), nullptr);
  const float ref_single = std::strtof(decimal.c_str(), nullptr);

  if (significand.size() <= 15 && power >= -22 && power <= 22) {
    if (std::bit_cast<uint64_t>(dbl) != std::bit_cast<uint64_t>(ref)) {
      fail(text, "64-bit result is not the nearest double");
    }
  } else if (std::fabs(ref) > 1e-290 && std::fabs(ref) < 1e300) {
    if (!(std::fabs(dbl - ref) <= 1e-13 * std::fabs(ref))) {
      fail(text, "64-bit result too far from the decimal");
    }
  }
  const uint32_t ref_bits = float_bits(ref_single);
  const int64_t steps =
      int64_t(bits & 0x7FFFFFFFu) - int64_t(ref_bits & 0x7FFFFFFFu);
  if ((bits & 0x80000000u) != sign_bit || steps < -1 || steps > 1) {
    fail(text, "32-bit result more than one step from the decimal");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const char* const names[] = {"check (default)", "check (relaxed)",
                                      "check (strict NaN)",
                                      "check (relaxed, strict NaN)"};
  bool passes_some = false;
  for (int flags = 0; flags < 4; ++flags) {
    const NumericCheck check{.relaxed = (flags & 1) != 0,
                             .strict_nan = (flags & 2) != 0};
    const bool passed = textio::_numcheck(text, check);
    if (passed != expected_check(text, check)) fail(text, names[flags]);
    passes_some = passes_some || passed;
  }
  // Only texts that pass a check ever reach the conversion.
  if (passes_some) check_conversion(text);
  // The one-pass reading of plain decimals: only texts every check passes,
  // with the parts of the full scan.
  if (const auto plain = textio::scan_plain_decimal(text)) {
    for (int flags = 0; flags < 4; ++flags) {
      if (!textio::_numcheck(text, {(flags & 1) != 0, (flags & 2) != 0})) {
        fail(text, "plain decimal fails a check");
      }
    }
    const textio::DecimalParts full = textio::scan_decimal(text);
    if (plain->kind != full.kind || plain->negative != full.negative ||
        plain->significand != full.significand || plain->power != full.power) {
      fail(text, "plain decimal parts differ from the full scan");
    }
  }
  return 0;
}
