// Screenshots read back for the picture tests: PNG files decoded, and their
// pixels counted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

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

// Two colours within `tolerance` of each other in RGB space.
inline bool near(Rgb a, Rgb b, int tolerance) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db <= tolerance * tolerance;
}

struct Box {
  int left, top, right, bottom;  // right and bottom excluded
};

// The pixels of `box` inside the image for which wanted(x, y) holds.
int count_pixels(const Image& im, Box box, auto&& wanted) {
  int n = 0;
  for (int y = std::max(0, box.top); y < std::min(im.height, box.bottom); ++y) {
    for (int x = std::max(0, box.left); x < std::min(im.width, box.right);
         ++x) {
      if (wanted(x, y)) ++n;
    }
  }
  return n;
}

// The pixels of `box` where text shows: dark in `shot` and unlike the same
// picture drawn with its text hidden.
int text_pixels(const Image& shot, const Image& text_hidden, Box box);

}  // namespace test_support
