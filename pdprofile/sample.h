// The sample table: one (value, error) pair per position, from 1 on. One
// table serves the whole run and is never cleared between samples.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

struct SampleTable {
  std::vector<float> value;  // centre of each pair's normal curve
  std::vector<float> error;  // its standard deviation
  // Makes position k exist; new positions hold zero.
  void reserve_position(int32_t k);
};

class ProfileSums;

// Reads the pairs of a unit to its end, echoing each, and hands each pair to
// the profile sums as soon as it is read; returns their count.
int32_t read_sample(int32_t unit, SampleTable& table, ProfileSums& sums);

}  // namespace app
