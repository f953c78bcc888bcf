// The sample table and the one way of the suite to read a sample's pairs:
// one free-form statement a pair, through the record interface, so every
// tool sees the very floats pdprofile's profile is made of.
#pragma once

#include <cstdint>
#include <vector>

#include "record_io.h"

namespace samples {

// The unit a sample is read through, in the dialogue and in the companions.
inline constexpr int32_t kSampleUnit = 10;
// The characters of a sample name the dialogue keeps: its name field.
inline constexpr int32_t kNameLength = 30;

// One (value, error) pair per position, from 1 on. One table serves a whole
// dialogue and is never cleared between samples.
struct SampleTable {
  std::vector<float> value;  // centre of each pair's normal curve
  std::vector<float> error;  // its standard deviation
  // Makes position k exist; new positions hold zero.
  void reserve_position(int32_t k);
};

// Reads the pairs of a unit to its end into positions 1, 2, ... of the
// table, calling each_pair(value, error) after each pair; returns their
// count. What the statement stored before meeting the end is not counted.
// `read_pair(value, error)` is the one statement a pair.
template <class ReadPair, class EachPair>
int32_t read_pairs_by(ReadPair read_pair, SampleTable& table,
                      EachPair each_pair) {
  int32_t i = 1;
  for (;;) {
    table.reserve_position(i);
    float* value = &table.value[static_cast<size_t>(i)];
    float* error = &table.error[static_cast<size_t>(i)];
    if (read_pair(value, error) == rio::kReadEndOfFile) return i - 1;
    each_pair(value, error);
    ++i;
  }
}

// Through a unit of the table (the dialogue's).
template <class EachPair>
int32_t read_pairs(int32_t unit, SampleTable& table, EachPair each_pair) {
  return read_pairs_by(
      [unit](float* value, float* error) {
        return rio::read_free_form(unit, {value, error}, true);
      },
      table, each_pair);
}

// Through a reader's own unit (the companions').
template <class EachPair>
int32_t read_pairs(rio::ReaderUnit& unit, SampleTable& table,
                   EachPair each_pair) {
  return read_pairs_by(
      [&unit](float* value, float* error) {
        return unit.read_free_form({value, error}, true);
      },
      table, each_pair);
}

}  // namespace samples
