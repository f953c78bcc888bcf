// The units the tool talks through, and one line said on the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "record_io.h"

namespace app {

inline constexpr int32_t console = rio::default_unit;
// The sample is read through samples::sample_unit.
inline constexpr int32_t profile_unit = 22;

inline void say(std::string_view text) {
  rio::write_free_form(console, {rio::text(text)});
}

}  // namespace app
