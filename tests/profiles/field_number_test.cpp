#include "profiles/field_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "plain_number.h"

namespace profiles {
namespace {

using test_support::plain_number;

std::string shown(std::optional<double> v) {
  if (!v) return "not a number";
  char text[64];
  std::snprintf(text, sizeof text, "%a (bits %016llx)", *v,
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(*v)));
  return text;
}

// The field read with each kind of end after it: the same bits as the plain
// reading, and the end right after the field.
void expect_plain_reading(const std::string& field) {
  const std::string want = shown(plain_number(field));
  for (const char* after : {"", " 7", "\t", "\n", "\r\n", "\r"}) {
    const std::string text = field + after;
    Field got = read_field(text.data(), text.data() + text.size());
    EXPECT_EQ(shown(got.number), want) << '"' << field << '"';
    EXPECT_EQ(got.end - text.data(), static_cast<long>(field.size()))
        << '"' << field << '"';
  }
}

TEST(FieldNumber, EdgesOfTheDirectReading) {
  const char* const fields[] = {
      // digits: 2^53 is the last exact one; 19 digits the most scanned
      "9007199254740992", "9007199254740993", "-9007199254740993",
      "9007199254740995e-1", "9007199254740993e-2", "1234567890123456789",
      "12345678901234567890", "0.30000000000000004", "00000000000000000000001",
      // powers: 10^22 is the last exact one
      "1e22", "1e23", "1e-22", "1e-23", "4.5e22", "12345.6789e-30", "1E+05",
      "1e000005", "1e-000000022",
      // zeros and their signs
      "0", "-0", "-0.000000", "0.000000", "0e999999", "-0e-999999",
      // the forms pdprofile writes
      "0.244141", "19.9902", "9.765625E-03", "3.728115E-12", "-1.50000",
      "123456.", "1.401298E-45", "3.402823E+38",
      // beyond what a double holds
      "1e400", "-1e400", "1e-400", "4.9406564584124654e-324",
      "2.2250738585072011e-308", "1.7976931348623157e308",
      // the specials
      "NaN", "-NaN", "nan", "INF", "-INF", "inf", "infinity", "nan(123)",
      // not numbers
      ".5", "-.5", "5.", ".", "-", "+1", "--1", "1e", "1e+", "1e-", "e5",
      "1.5.5", "1,5", "12d3", "1e5x", "0x1", "1_0", "Age"};
  for (const char* field : fields) expect_plain_reading(field);
}

// Every written form of a spread of floats and doubles.
TEST(FieldNumber, WrittenFormsOfManyValues) {
  char text[64];
  for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 200003) {
    const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const double d = std::bit_cast<double>(bits * 0x9E3779B97F4A7C15u);
    for (const char* format : {"%.6E", "%.6f", "%.7g"}) {
      std::snprintf(text, sizeof text, format, double{f});
      expect_plain_reading(text);
    }
    std::snprintf(text, sizeof text, "%.17g", d);
    expect_plain_reading(text);
    std::snprintf(text, sizeof text, "%.15g", d);
    expect_plain_reading(text);
  }
}

}  // namespace
}  // namespace profiles
