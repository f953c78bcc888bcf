#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plot_test {

struct Rgb {
  int r, g, b;
};

// A decoded screenshot: 8-bit RGB or RGBA, not interlaced, as Chromium
// writes them.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top down
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Empty string on success, else what is wrong with the file.
std::string read_png(const std::string& path, Image& image);

}  // namespace plot_test
