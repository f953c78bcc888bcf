// TEMPORARY STAND-INS, to be deleted when the real ones are on this branch:
// engine::profile_rows (engine/profile_engine.h) and rio::record_text
// (include/record_io.h), with exactly their declared signatures. Then this
// file goes, and so does its one include in profile_bind.cpp; nothing
// else of the module reaches past the record interface into textio/ and
// runtime/.
//   profile_rows: the rows of pdprofile/profile.cpp's write_profile.
//   record_text:  one free-form record's text as write_free_form writes it,
//                 without the line end (textio/free_output.cpp's items).
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "record_io.h"
#include "runtime/settings.h"
#include "textio/real_format.h"

namespace engine {

struct ProfileRow {
  float x;
  float density;
  float cumulative_percent;
};

inline std::vector<ProfileRow> profile_rows(const Grid& grid,
                                            const std::vector<float>& sums,
                                            int32_t n) {
  std::vector<ProfileRow> rows;
  rows.reserve(grid.x.size());
  float cumulative = 0.0f;
  for (size_t i = 0; i < grid.x.size(); ++i) {
    float density = sums[i] / static_cast<float>(n);
    cumulative = add_left(grid.dx * density, cumulative);
    if (cumulative > 1.0f) cumulative = 1.0f;
    rows.push_back({grid.x[i], density, cumulative * 100.0f});
  }
  return rows;
}

}  // namespace engine

namespace rio {

inline std::string record_text(std::initializer_list<OutItem> items) {
  rt::read_options_once();
  std::string out = " ";
  bool text_last = true;
  for (const OutItem& item : items) {
    switch (item.kind) {
      case OutItem::Kind::Text:
        if (!text_last) out += ' ';
        out += item.text;
        text_last = true;
        break;
      case OutItem::Kind::Integer: {
        char digits[16];
        int len = std::snprintf(digits, sizeof digits, "%s%d",
                                item.integer < 0 ? " " : "  ", item.integer);
        out.append(digits, static_cast<size_t>(len));
        text_last = false;
        break;
      }
      case OutItem::Kind::Real: {
        char number[textio::real_text_max];
        int len = textio::_wg_edit(item.real, rt::no_lead_zero_var, number);
        out.append(number, static_cast<size_t>(len));
        text_last = false;
        break;
      }
    }
  }
  return out;
}

}  // namespace rio
