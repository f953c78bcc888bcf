// What may be written where, settled before anything is drawn.
#pragma once

#include <string>
#include <vector>

namespace plot {

enum class PictureFormat { Svg, Png, Pdf };

// The format named by the output's ending, in either case: ".png" and
// ".pdf", else SVG (as for "/dev/stdout"). Throws plot::Error for the
// ending of a picture format that pdplot does not write (".jpg", ".eps",
// ...), and for PNG or PDF when this pdplot was built without them.
PictureFormat picture_format(const std::string& output);

// Throws plot::Error when writing `output` would replace a profile: a name
// ending in ".prob", or one of the input files under any path to it.
void refuse_overwriting_inputs(const std::string& output,
                               const std::vector<std::string>& inputs);

}  // namespace plot
