// What a field of a profile file means, read the plain way: the reference
// the tests and the fuzz target hold the profile reader against.
#pragma once

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

// std::from_chars over the whole field; strtod where the value lies beyond
// the double range; none when the field is not one number.
inline std::optional<double> plain_number(std::string_view field) {
  double out = 0;
  auto [ptr, ec] =
      std::from_chars(field.data(), field.data() + field.size(), out);
  if (ptr != field.data() + field.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range)
    return std::strtod(std::string(field).c_str(), nullptr);
  if (ec != std::errc{}) return std::nullopt;
  return out;
}

}  // namespace test_support
