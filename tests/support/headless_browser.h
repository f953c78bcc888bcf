// Pictures as a browser shows them: headless Chromium's screenshots of SVG
// files, for the picture tests of the companion tools.
#pragma once

#include <string>

#include "png_image.h"
#include "scratch_folder.h"

namespace test_support {

// Why a browser test was skipped.
inline constexpr const char* kNoChromium =
    "chromium not found (set CHROMIUM or install Debian's chromium: "
    "plot/ci_setup.sh); the browser check did not run";

// $CHROMIUM if set, else chromium (Debian's name) or chromium-browser on
// PATH; empty when there is none that can be run.
std::string find_chromium();

// Renders the SVG file `svg_path` in a window of `width` by `height` pixels
// into `image`, through the file svg_path + ".png". "" when that worked,
// else what went wrong.
std::string screenshot(const std::string& chromium, const ScratchFolder& folder,
                       const std::string& svg_path, int width, int height,
                       Image& image);

// Screenshots of the SVG file `name` in `folder` and of the same picture
// with every text hidden (written beside it as "text-hidden-" + name): set
// against each other, they show where the texts lie. "" when both worked,
// else what went wrong.
std::string screenshots_with_text_hidden(const std::string& chromium,
                                         const ScratchFolder& folder,
                                         const std::string& name, int width,
                                         int height, Image& shot,
                                         Image& text_hidden);

}  // namespace test_support
