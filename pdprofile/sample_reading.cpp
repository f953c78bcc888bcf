#include <algorithm>

#include "console.h"
#include "profile_engine.h"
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

int32_t read_sample(int32_t unit, SampleTable& table,
                    engine::ProfileSums& sums) {
  return read_pairs(unit, table, [&](float* value, float* error) {
    rio::write_free_form(
        rio::default_unit,
        {rio::text("input: "), rio::real(*value), rio::real(*error)});
    sums.add_pairs(value, error, 1);
  });
}

SamplePairs read_sample_file(std::string_view name) {
  SampleTable table;
  rio::open_unit(sample_unit, name, "OLD");
  int32_t n = 0;
  try {
    n = read_pairs(sample_unit, table, [](float*, float*) {});
  } catch (const rio::ReadFailure&) {
    // A caller that catches failures goes on: the unit is free for its next
    // file.
    rio::close_unit(sample_unit);
    throw;
  }
  rio::close_unit(sample_unit);
  // Position 1 exists: the loop made it before its first statement.
  SamplePairs pairs;
  pairs.value.assign(table.value.begin() + 1, table.value.begin() + 1 + n);
  pairs.error.assign(table.error.begin() + 1, table.error.begin() + 1 + n);
  return pairs;
}

}  // namespace app
