// A sample read by the dialogue: every pair echoed and handed to the
// profile sums as soon as it is read.
#pragma once

#include <cstdint>

#include "samples/sample_table.h"

namespace engine {
class ProfileSums;
}

namespace pdprofile {

// Reads the pairs of a unit to its end, echoing each, and hands each pair to
// the profile sums as soon as it is read; returns their count.
int32_t read_sample(int32_t unit, samples::SampleTable& table,
                    engine::ProfileSums& sums);

}  // namespace pdprofile
