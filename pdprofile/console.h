// The units the tool talks through, and one line said on the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "record_io.h"

namespace pdprofile {

inline constexpr int32_t kConsole = rio::kDefaultUnit;
// The sample is read through samples::kSampleUnit.
inline constexpr int32_t kProfileUnit = 22;

inline void say(std::string_view text) {
  rio::write_free_form(kConsole, {rio::text(text)});
}

}  // namespace pdprofile
