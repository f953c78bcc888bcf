// Fuzz target: the text of a 32-bit real in a free-form output record.
//
// The input is a run of 32-bit patterns (4 bytes each, little-endian). For
// each value x the text must:
//  - fit in kRealTextMax bytes and write nothing beyond its length;
//  - start with two blanks, or a blank and "-" when the sign bit is set
//    (minus zero excepted);
//  - be NaN or INF for those values, and otherwise take the fixed form for
//    zero and 0.09999995 <= |x| < 999999.5, the exponent form for all else;
//  - in the fixed form show six significant digits and a point ("0."
//    and six decimals below 1, a leading digit other than 0 above); in the
//    exponent form read d.ddddddE+dd or d.ddddddE-dd with d not 0, an
//    exponent outside -1..4, and +05 only from 999999.5 up;
//  - show the exact value of |x| rounded half away from zero at its last
//    digit (found from the exact expansion printf gives), except that a value
//    exactly halfway may come out on either side when |x| >= 10;
//  - pass the numeric check and, read back by the numeric conversion, give
//    x within half a unit of its last digit (NaN and infinities read back
//    as themselves);
//  - with the no-leading-zero flag, lose only the 0 before the point of a
//    fixed-form value below 1 and be the same text otherwise.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric_parse.h"
#include "real_format.h"

namespace {

[[noreturn]] void fail(uint32_t bits, std::string_view text, const char* what) {
  std::fprintf(stderr,
               "property failed: %s\nvalue %08X (%.9g), text \"%.*s\"\n", what,
               bits, static_cast<double>(std::bit_cast<float>(bits)),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Renders x with the flag; checks the length and that nothing more was
// written.
std::string render(uint32_t bits, bool no_lead_zero) {
  char out[32];
  std::memset(out, '#', sizeof out);
  const int len =
      textio::_wg_edit(std::bit_cast<float>(bits), no_lead_zero, out);
  if (len < 5 || len > textio::kRealTextMax) fail(bits, {out, 0}, "length");
  for (size_t i = size_t(len); i < sizeof out; ++i) {
    if (out[i] != '#')
      fail(bits, {out, size_t(len)}, "written beyond the text");
  }
  return std::string(out, size_t(len));
}

// Shown digits as an integer N and the power of ten of the last one.
struct Shown {
  int64_t n;
  int unit;
};

Shown check_layout(uint32_t bits, const std::string& text, double mag) {
  const std::string_view body = std::string_view(text).substr(2);
  const bool fixed = mag == 0.0 || (0.09999995 <= mag && mag < 999999.5);
  if (fixed) {
    const size_t point = body.find('.');
    if (point == std::string_view::npos)
      fail(bits, text, "fixed form: no point");
    const std::string_view whole = body.substr(0, point);
    const std::string_view decimals = body.substr(point + 1);
    if (!all_digits(whole) || !all_digits(decimals) || whole.empty()) {
      fail(bits, text, "fixed form: not digits and one point");
    }
    if (whole == "0") {
      if (decimals.size() != 6 || ((decimals[0] == '0') != (mag == 0.0))) {
        fail(bits, text, "fixed form below 1: six decimals, the first not 0");
      }
    } else if (whole[0] == '0' || whole.size() + decimals.size() != 6) {
      fail(bits, text, "fixed form: six significant digits");
    }
    return {std::stoll(std::string(whole) + std::string(decimals)),
            -static_cast<int>(decimals.size())};
  }
  if (body.size() != 12 || body[0] < '1' || body[0] > '9' || body[1] != '.' ||
      !all_digits(body.substr(2, 6)) || body[8] != 'E' ||
      (body[9] != '+' && body[9] != '-') || !all_digits(body.substr(10))) {
    fail(bits, text, "exponent form: d.ddddddE+dd");
  }
  const int p =
      (body[9] == '-' ? -1 : 1) * std::stoi(std::string(body.substr(10)));
  if ((p >= -1 && p <= 4) || (p == 5 && mag < 999999.5)) {
    fail(bits, text, "exponent form: exponent of the fixed range");
  }
  return {std::stoll(std::string(body.substr(0, 1)) +
                     std::string(body.substr(2, 6))),
          p - 6};
}

// The exact value rounded at 10^unit: N must be the rounded value, or the
// other neighbour of an exact halfway value when mag >= 10.
void check_rounding(uint32_t bits, const std::string& text, double mag,
                    Shown s) {
  // A float's exact decimal expansion has fewer than 150 significant digits.
  char exact[200];
  std::snprintf(exact, sizeof exact, "%.150e", mag);
  const char* e = std::strchr(exact, 'e');
  const int top = std::atoi(e + 1);  // power of ten of the first digit
  std::string digits;
  for (const char* p = exact; p != e; ++p) {
    if (*p != '.') digits += *p;
  }
  // digits[i] has the power top - i; those down to unit make the truncation.
  const long kept = long(top) - s.unit + 1;
  if (kept > 18) fail(bits, text, "too few digits shown");
  int64_t truncated = 0;
  for (long i = 0; i < kept; ++i)
    truncated = truncated * 10 + (digits[size_t(i)] - '0');
  int side = -1;  // below, at or above half a unit
  const std::string rest = kept >= 0 ? digits.substr(size_t(kept))
                                     : std::string(size_t(-kept), '0') + digits;
  if (rest[0] > '5') {
    side = 1;
  } else if (rest[0] == '5') {
    side = rest.find_first_not_of('0', 1) == std::string::npos ? 0 : 1;
  }
  const bool ok = side < 0     ? s.n == truncated
                  : side > 0   ? s.n == truncated + 1
                  : mag < 10.0 ? s.n == truncated + 1
                               : s.n == truncated || s.n == truncated + 1;
  if (!ok) fail(bits, text, "digits are not the rounded value");
}

void check_read_back(uint32_t bits, const std::string& text, double x,
                     Shown s) {
  if (!textio::_numcheck(text.substr(text[1] == '-' ? 1 : 2), {})) {
    fail(bits, text, "text fails the numeric check");
  }
  const double back = textio::_ascii_dbl(text);
  const double half = 0.5 * std::pow(10.0, s.unit);
  if (!(std::fabs(back - x) <= half * (1 + 1e-12) + std::fabs(x) * 1e-15)) {
    fail(bits, text, "read back further than half a unit");
  }
}

void check_value(uint32_t bits) {
  const std::string text = render(bits, false);
  const float x = std::bit_cast<float>(bits);
  const bool minus = (bits & 0x80000000u) != 0 && bits != 0x80000000u;
  if (text.substr(0, 2) != (minus ? " -" : "  ")) fail(bits, text, "lead-in");

  if (std::isnan(x) || std::isinf(x)) {
    if (text.substr(2) != (std::isnan(x) ? "NaN" : "INF")) {
      fail(bits, text, "NaN or INF");
    }
    const double back = textio::_ascii_dbl(text);
    if (std::isnan(x) ? !std::isnan(back) : back != static_cast<double>(x)) {
      fail(bits, text, "special value read back");
    }
  } else {
    const double mag = std::fabs(static_cast<double>(x));
    const Shown s = check_layout(bits, text, mag);
    check_rounding(bits, text, mag, s);
    check_read_back(bits, text, bits == 0x80000000u ? 0.0 : double(x), s);
  }

  std::string expected = text;
  if (expected.compare(2, 2, "0.") == 0) expected.erase(2, 1);
  if (render(bits, true) != expected) fail(bits, text, "no-leading-zero text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t bits;
    std::memcpy(&bits, data + i, 4);
    check_value(bits);
  }
  return 0;
}
