// The sample table: one (value, error) pair per position, from 1 on. One
// table serves the whole run and is never cleared between samples.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "record_io.h"

namespace engine {
class ProfileSums;
}

namespace app {

struct SampleTable {
  std::vector<float> value;  // centre of each pair's normal curve
  std::vector<float> error;  // its standard deviation
  // Makes position k exist; new positions hold zero.
  void reserve_position(int32_t k);
};

// Reads the pairs of a unit to its end into positions 1, 2, ... of the
// table, calling each_pair(value, error) after each pair; returns their
// count. What the statement stored before meeting the end is not counted.
template <class EachPair>
int32_t read_pairs(int32_t unit, SampleTable& table, EachPair each_pair) {
  int32_t i = 1;
  for (;;) {
    table.reserve_position(i);
    float* value = &table.value[static_cast<size_t>(i)];
    float* error = &table.error[static_cast<size_t>(i)];
    if (rio::read_free_form(unit, {value, error}, true) ==
        rio::read_end_of_file) {
      return i - 1;
    }
    each_pair(value, error);
    ++i;
  }
}

// Reads the pairs of a unit to its end, echoing each, and hands each pair to
// the profile sums as soon as it is read; returns their count.
int32_t read_sample(int32_t unit, SampleTable& table,
                    engine::ProfileSums& sums);

// The pairs of one sample file, read as the tool reads a sample first in a
// run (the table starting empty), without the echo: what the companion tools
// use, so they see the very floats the profile is made of.
struct SamplePairs {
  std::vector<float> value;
  std::vector<float> error;
};
SamplePairs read_sample_file(std::string_view name);

}  // namespace app
