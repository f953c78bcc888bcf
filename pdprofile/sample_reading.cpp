#include <algorithm>

#include "profile_sums.h"
#include "record_io.h"
#include "sample.h"

namespace app {

void SampleTable::reserve_position(int32_t k) {
  auto needed = static_cast<size_t>(k) + 1;
  if (value.size() >= needed) return;
  // The table grows for samples beyond its first 500,000 pairs.
  size_t room = std::max<size_t>(needed, value.size() * 2);
  room = std::max<size_t>(room, 1024);
  value.resize(room, 0.0f);
  error.resize(room, 0.0f);
}

int32_t read_sample(int32_t unit, SampleTable& table, ProfileSums& sums) {
  int32_t i = 1;
  for (;;) {
    table.reserve_position(i);
    float* value = &table.value[static_cast<size_t>(i)];
    float* error = &table.error[static_cast<size_t>(i)];
    // What the statement stored before meeting the end is not counted.
    if (rio::read_free_form(unit, {value, error}, true) ==
        rio::read_end_of_file) {
      return i - 1;
    }
    rio::write_free_form(rio::default_unit,
                         {rio::text("input: "), rio::real(*value),
                          rio::real(*error)});
    sums.add_pairs(value, error, 1);
    ++i;
  }
}

}  // namespace app
