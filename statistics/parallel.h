// Work spread over the cores the process may run on, split so that the
// result never depends on how many there are: the engine's pool of threads,
// which the companions' loops share with the engine's sums, and its stop.
#pragma once

#include "engine/profile_engine.h"

namespace statistics {

using engine::parallel_for;
using engine::stop_point;
using engine::Stopped;
using engine::StopWhen;
using engine::usable_cpus;

}  // namespace statistics
