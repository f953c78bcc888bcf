// Every float's text against the rules of the two forms: length, layout, the
// form chosen, and a shown value within half a unit of the last digit,
// rounded to the right side at a halfway case.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "real_format.h"
#include "sweep_stride.h"

namespace textio {
namespace {

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Exact check of whether the last shown digit is right, used when the
// double arithmetic cannot tell: x is the stored float, scale the power of
// ten of the last shown digit, shown_above whether the text is above x.
bool rounding_is_right(float x, int scale, bool shown_above) {
  char exact[160];
  // Every float has fewer than 121 significant decimal digits.
  std::snprintf(exact, sizeof exact, "%.120e", static_cast<double>(x));
  const char* e = std::strchr(exact, 'e');
  const int x_exp = std::atoi(e + 1);
  std::string digits;
  for (const char* p = exact; p != e; ++p) {
    if (*p != '.') digits += *p;
  }
  // Digits below the last shown one, as a fraction of its unit.
  const long first = static_cast<long>(x_exp) - scale + 1;
  int side;  // -1 below half a unit, 0 exactly half, 1 above
  if (first < 0 || first >= static_cast<long>(digits.size())) {
    side = -1;
  } else if (digits[first] != '5') {
    side = digits[first] > '5' ? 1 : -1;
  } else {
    side =
        digits.find_first_not_of('0', first + 1) == std::string::npos ? 0 : 1;
  }
  if (side == 0) return shown_above || std::fabs(x) >= 10.0f;
  return (side > 0) == shown_above;
}

// The failure report of one float, or empty when its text is right; the
// text is left in buf and its length in len.
std::string check_float(uint32_t bits, const double* half_unit, char* buf,
                        int& len) {
  const float x = from_bits(bits);
  std::memset(buf, '#', 32);
  len = _wg_edit(x, false, buf);
  const std::string_view text(buf, static_cast<size_t>(std::max(len, 0)));
  auto fail = [&](const char* why) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", bits);
    return std::string(hex) + " \"" + std::string(text) + "\": " + why;
  };
  if (len < 5 || len > kRealTextMax) return fail("length");
  if (buf[len] != '#' || buf[kRealTextMax] != '#') return fail("overrun");
  if (buf[0] != ' ' || buf[1] != ' ') return fail("lead-in");
  if (std::isnan(x)) return text == "  NaN" ? "" : fail("NaN");
  if (std::isinf(x)) return text == "  INF" ? "" : fail("INF");

  const double mag = x;
  const bool exponent_form = text.find('E') != std::string_view::npos;
  const bool want_fixed = mag == 0.0 || (0.09999995 <= mag && mag < 999999.5);
  if (exponent_form == want_fixed) return fail("form");

  int scale;  // power of ten of the last shown digit
  if (exponent_form) {
    const char* p = buf + 2;
    if (len != 14 || p[0] < '1' || p[0] > '9' || p[1] != '.' || p[8] != 'E' ||
        (p[9] != '+' && p[9] != '-')) {
      return fail("exponent layout");
    }
    const int exp =
        (p[9] == '-' ? -1 : 1) * ((p[10] - '0') * 10 + (p[11] - '0'));
    if (exp >= -1 && exp <= 4) return fail("exponent inside the fixed range");
    scale = exp - 6;
  } else {
    const size_t point = text.find('.');
    if (point == std::string_view::npos) return fail("no point");
    const size_t whole = point - 2;
    const size_t decimals = text.size() - point - 1;
    const bool zero_lead = whole == 1 && buf[2] == '0';
    if ((zero_lead ? 0 : whole) + decimals != 6) return fail("six digits");
    scale = -static_cast<int>(decimals);
  }

  const double shown = std::strtod(buf + 2, nullptr);
  // Both are within a factor of two, so the difference is exact; the
  // decimal-to-double rounding of shown is far below the margin.
  const double diff = shown - mag;
  const double half = half_unit[scale + 64];
  if (std::fabs(diff) <= half * (1 - 1e-6)) return "";
  if (std::fabs(diff) > half * (1 + 1e-6)) return fail("off by more than half");
  return rounding_is_right(x, scale, diff > 0) ? ""
                                               : fail("wrong halfway side");
}

// Every float pattern: positive ones checked in full, each negative one
// against the text of its magnitude.
TEST(RealText, EveryFloat) {
  double half_unit[128];
  for (int i = 0; i < 128; ++i) half_unit[i] = 0.5 * std::pow(10.0, i - 64);

  const uint64_t stride = test_support::sweep_stride();
  const uint64_t count = test_support::sweep_count(uint64_t{1} << 31, stride);
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> failures{0};
  std::mutex report_lock;
  std::vector<std::string> reports;

  auto worker = [&] {
    std::vector<std::string> mine;
    uint64_t bad = 0;
    for (uint64_t start; (start = next.fetch_add(kChunk)) < count;) {
      const uint64_t stop = std::min(start + kChunk, count);
      for (uint64_t i = start; i < stop; ++i) {
        const uint32_t bits = static_cast<uint32_t>(i * stride);
        char pos[32], neg[32];
        int plen;
        std::string why = check_float(bits, half_unit, pos, plen);
        const int nlen = _wg_edit(from_bits(bits | 0x80000000u), false, neg);
        const bool same_but_sign =
            bits == 0
                ? std::string_view(neg, nlen) == std::string_view(pos, plen)
                : plen >= 2 && nlen == plen && neg[0] == ' ' && neg[1] == '-' &&
                      std::memcmp(neg + 2, pos + 2, plen - 2) == 0;
        if (!same_but_sign) why += " negative differs";
        if (!why.empty()) {
          ++bad;
          if (mine.size() < 10) mine.push_back(why);
        }
      }
    }
    failures += bad;
    std::lock_guard<std::mutex> lock(report_lock);
    reports.insert(reports.end(), mine.begin(), mine.end());
  };

  std::vector<std::thread> threads;
  const unsigned thread_count =
      std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < thread_count; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(failures.load(), 0u);
  for (size_t i = 0; i < std::min<size_t>(reports.size(), 20); ++i) {
    ADD_FAILURE() << reports[i];
  }
}

}  // namespace
}  // namespace textio
