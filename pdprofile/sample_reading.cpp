/*
 * Runs the shared pair reader with a callback that echoes each pair, then adds it to the profile
 * sums as a block of one.
 */
#include "pdprofile/sample_reading.h"

#include "engine/profile_engine.h"
#include "pdprofile/console.h"
#include "record_io.h"

namespace pdprofile {

int32_t read_sample(int32_t unit, samples::SampleTable& table,
                    engine::ProfileSums& sums) {
  return samples::read_pairs(unit, table, [&](float* value, float* error) {
    rio::write_free_form(
        rio::kDefaultUnit,
        {rio::text("input: "), rio::real(*value), rio::real(*error)});
    sums.add_pairs(value, error, 1);
  });
}

}  // namespace pdprofile
