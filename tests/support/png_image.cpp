/*
 * Decodes a PNG in three passes: read_png walks the chunks to gather the header and the compressed
 * data, inflates that data in one go, then undoes the row filters from top to bottom while copying
 * the colours out. Alpha is dropped, so RGB and RGBA files end in the same three-byte layout.
 * text_pixels then compares two such images.
 */
#include "png_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "file_text.h"

namespace test_support {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  // Most significant byte first: 0, 0, 1, 44 gives 300. Each byte is widened to unsigned before
  // its shift, so a high first byte cannot overflow an int.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. With a = 10, b = 20, c = 15
// the estimate is 15, so c is returned.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::string read_png(const std::string& path, Image& image) {
  // A file that cannot be opened reads as empty and so ends as "not a PNG file".
  const std::string bytes = slurp(path);
  const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (file.size() < 8 ||
      !std::equal(kSignature, kSignature + 8, file.begin())) {
    return "not a PNG file";
  }
  int channels = 0;
  std::vector<std::uint8_t> packed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t length = be32(&file[at]);
    std::string type(file.begin() + at + 4, file.begin() + at + 8);
    if (at + 12 + length > file.size()) return "cut short";
    const std::uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      image.width = static_cast<int>(be32(data));
      image.height = static_cast<int>(be32(data + 4));
      int depth = data[8], colour = data[9], interlace = data[12];
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        return "unsupported PNG layout";
      }
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // One compressed stream may be split over several IDAT chunks at any byte, so the pieces are
      // joined before inflating.
      packed.insert(packed.end(), data, data + length);
    } else if (type == "IEND") {
      break;
    }
    // Length, type and checksum take four bytes each around the data, hence 12.
    at += 12 + length;
  }
  if (channels == 0) return "no header";

  std::size_t stride = static_cast<std::size_t>(image.width) * channels;
  // Each row carries one filter byte in front: 2 RGBA pixels make a stride of 8 and 9 bytes a row.
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK ||
      size != raw.size()) {
    return "bad image data";
  }
  std::vector<std::uint8_t> prev(stride, 0), row(stride);
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line = &raw[y * (stride + 1)];
    int filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same channel one pixel to the left, b the one above, c the one above left;
      // outside the image they count as 0. Both a and c come from rows already unfiltered.
      int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      int b = prev[i];
      int c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
      int v = line[1 + i];
      switch (filter) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += b;
          break;
        case 3:
          v += (a + b) / 2;
          break;
        case 4:
          v += paeth(a, b, c);
          break;
        default:
          return "bad row filter";
      }
      // Filter sums wrap modulo 256: 200 + 100 is stored as 44.
      row[i] = static_cast<std::uint8_t>(v);
    }
    for (int x = 0; x < image.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + k] =
            row[static_cast<std::size_t>(x) * channels + k];
      }
    }
    prev.swap(row);
  }
  return "";
}

// Needs text_hidden to be at least as large as shot, because the box is clipped to shot alone.
// Dark means that the smallest channel is below 160, so pure red text counts too.
int text_pixels(const Image& shot, const Image& text_hidden, Box box) {
  return count_pixels(shot, box, [&](int x, int y) {
    Rgb a = shot.at(x, y);
    return !near(a, text_hidden.at(x, y), 60) &&
           std::min({a.r, a.g, a.b}) < 160;
  });
}

}  // namespace test_support
