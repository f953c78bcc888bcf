#include "samples/sample_table.h"

#include <algorithm>

namespace samples {

void SampleTable::reserve_position(int32_t k) {
  auto needed = static_cast<size_t>(k) + 1;
  if (value.size() >= needed) return;
  // The table grows for samples beyond its first 500,000 pairs.
  size_t room = std::max<size_t>(needed, value.size() * 2);
  room = std::max<size_t>(room, 1024);
  value.resize(room, 0.0f);
  error.resize(room, 0.0f);
}

}  // namespace samples
