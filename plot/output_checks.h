// What may be written where, settled before anything is drawn.
#pragma once

#include <string>
#include <vector>

namespace plot {

// Throws profiles::Error when writing `output` would replace a profile: a name
// ending in ".prob", or one of the input files under any path to it.
void refuse_overwriting_inputs(const std::string& output,
                               const std::vector<std::string>& inputs);

}  // namespace plot
