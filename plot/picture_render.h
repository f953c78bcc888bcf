#pragma once

#include <string>

#include "output_checks.h"

namespace plot {

// Whether this pdplot was built with librsvg and cairo for the format.
bool can_render(PictureFormat format);

// The SVG document drawn as a PNG image of `dpi` dots per inch (96 is one
// dot a pixel) or as a one-page PDF of the same size, through librsvg and
// cairo. Throws plot::Error when the document cannot be drawn or the image
// would be too large.
std::string render_picture(const std::string& svg, PictureFormat format,
                           int width, int height, int dpi);

}  // namespace plot
