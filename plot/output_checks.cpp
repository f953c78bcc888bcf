#include "output_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "error.h"
#include "picture_render.h"

namespace plot {

using profiles::Error;

namespace {

// The name's ending after its last dot, in lower case; empty without one.
std::string ending_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  std::string ending = path.substr(dot + 1);
  for (char& c : ending)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending;
}

constexpr const char* kOtherPictures[] = {"jpg", "jpeg", "gif", "tif", "tiff",
                                          "bmp", "webp", "eps", "ps",  "emf"};

}  // namespace

PictureFormat picture_format(const std::string& output) {
  std::string ending = ending_of(output);
  PictureFormat format = PictureFormat::Svg;
  if (ending == "png") format = PictureFormat::Png;
  if (ending == "pdf") format = PictureFormat::Pdf;
  if (format != PictureFormat::Svg && !can_render(format)) {
    throw Error("cannot write " + output + ": this pdplot was built without " +
                "librsvg and cairo and writes SVG only");
  }
  if (std::find(std::begin(kOtherPictures), std::end(kOtherPictures), ending) !=
      std::end(kOtherPictures)) {
    throw Error("cannot write " + output + ": pdplot writes .svg, .png or " +
                ".pdf pictures, not ." + ending);
  }
  return format;
}

void refuse_overwriting_inputs(const std::string& output,
                               const std::vector<std::string>& inputs) {
  if (ending_of(output) == "prob") {
    throw Error("will not write a picture to " + output +
                ": names ending in .prob are kept for profiles");
  }
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;
  for (const std::string& input : inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
      throw Error("will not write the picture over " + input +
                  ", one of its inputs: give another -o");
    }
  }
}

}  // namespace plot
