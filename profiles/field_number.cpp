#include "profiles/field_number.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace profiles {

namespace {

bool ends_field(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Every power of ten a double holds exactly: 5^22 is below 2^53, 5^23 not.
constexpr double kExactPowers[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactDigits = std::uint64_t{1} << 53;
// 19 digits always fit in 64 bits.
constexpr std::size_t kMaxDigitCount = 19;
// An exponent of more digits is left to the general reader.
constexpr int kMaxExponentDigits = 5;

// The whole field through the standard reader.
std::optional<double> general_number(const char* begin, const char* end) {
  double out = 0;
  auto [ptr, ec] = std::from_chars(begin, end, out);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    return std::strtod(std::string(begin, end).c_str(), nullptr);
  }
  if (ec != std::errc{}) return std::nullopt;
  return out;
}

}  // namespace

Field read_field(const char* begin, const char* end) {
  // Step 1: scan [-]digits[.digits][(e|E)[+|-]digits], the forms pdprofile
  // writes, into its digits and power of ten.
  const char* p = begin;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  long power = 0;
  for (; p < end && is_digit(*p); ++p, ++count)
    digits = digits * 10 + static_cast<unsigned>(*p - '0');
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    for (; p < end && is_digit(*p); ++p, ++count)
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
    power = -(p - fraction);
  }
  bool direct = count > 0 && count <= kMaxDigitCount;
  if (direct && p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool exponent_negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    long exponent = 0;
    int exponent_digits = 0;
    for (; p < end && is_digit(*p) && exponent_digits < kMaxExponentDigits;
         ++p, ++exponent_digits)
      exponent = exponent * 10 + (*p - '0');
    direct = exponent_digits > 0;
    power += exponent_negative ? -exponent : exponent;
  }

  // Step 2: digits below 2^53 and a power of ten a double holds are both
  // exact, so one multiplication or division rounds the decimal's exact
  // value once, to nearest: the double std::from_chars gives.
  if (direct && (p == end || ends_field(*p)) && digits <= kMaxExactDigits &&
      power >= -kMaxExactPower && power <= kMaxExactPower) {
    double value = static_cast<double>(digits);
    value =
        power < 0 ? value / kExactPowers[-power] : value * kExactPowers[power];
    return {p, negative ? -value : value};
  }

  // Step 3: any other field, whole, through the standard reader.
  while (p < end && !ends_field(*p)) ++p;
  return {p, general_number(begin, p)};
}

}  // namespace profiles
