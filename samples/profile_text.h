// The one writer of a profile's rows: each row one free-form record of three
// reals (x, density, cumulative percent), the very text pdprofile's dialogue
// writes, whether to a unit statement by statement or as text in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/profile_engine.h"

namespace samples {

// The record of one row, without its end.
std::string profile_row_text(const engine::ProfileRow& row);

// One row written to the unit as one statement.
void write_profile_row(int32_t unit, const engine::ProfileRow& row);

// The rows as the profile file holds them, each record ended by record_end.
std::string profile_text(const std::vector<engine::ProfileRow>& rows,
                         char record_end);

}  // namespace samples
