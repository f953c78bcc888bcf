// Pictures written as SVG, or as PNG and PDF drawn from the same SVG by
// librsvg and cairo where the build has them.
#pragma once

#include <string>

namespace figure {

enum class PictureFormat { Svg, Png, Pdf };

// The name's ending after its last dot, in lower case; empty without one.
std::string ending_of(const std::string& path);

// The format named by the output's ending, in either case: ".svg", ".png"
// and ".pdf", and SVG for a name without an ending (as "/dev/stdout").
// Throws suite::Error, naming the tool, for any other ending (".jpg",
// ".txt", ...), and for PNG or PDF in a build without them.
PictureFormat picture_format(const std::string& output, const char* tool);

// Whether this build has librsvg and cairo for the format.
bool can_render(PictureFormat format);

// The SVG document drawn as a PNG image of `dpi` dots per inch (96 is one
// dot a pixel) or as a one-page PDF of the same size, through librsvg and
// cairo. Throws suite::Error when the document cannot be drawn or the
// image would be too large.
std::string render_picture(const std::string& svg, PictureFormat format,
                           int width, int height, int dpi);

}  // namespace figure
