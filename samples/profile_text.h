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

// The texts of a grid's points as the x column of a profile shows them,
// made once for the many profiles of a batch on one grid.
struct GridText {
  std::vector<float> x;
  std::string text;            // every point's number, one after another
  std::vector<uint32_t> ends;  // where each point's number ends in text
  bool no_lead_zero = false;   // the setting the texts were made under
};
GridText grid_text(const std::vector<float>& x);

// The rows as the profile file holds them, each record ended by record_end:
// byte for byte profile_row_text of each row and record_end, made in one
// pass (one floating-point frame, one buffer, a number the row above shows
// in the same column copied rather than made again). With a grid's text,
// a row at its point of that grid takes its x from it. Safe on many threads
// at once.
std::string profile_text(const std::vector<engine::ProfileRow>& rows,
                         char record_end, const GridText* grid = nullptr);

}  // namespace samples
