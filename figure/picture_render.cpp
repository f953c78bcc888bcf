#include "figure/picture_render.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "suite/error.h"

#if PDPLOT_PICTURES
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

namespace figure {

using suite::Error;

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

PictureFormat picture_format(const std::string& output, const char* tool) {
  std::string ending = ending_of(output);
  PictureFormat format = PictureFormat::Svg;
  if (ending == "png") format = PictureFormat::Png;
  if (ending == "pdf") format = PictureFormat::Pdf;
  if (format != PictureFormat::Svg && !can_render(format)) {
    throw Error("cannot write " + output + ": this " + tool +
                " was built without " +
                "librsvg and cairo and writes SVG only");
  }
  // A name without an ending gets SVG; any ending but the three would
  // leave a picture under a name that says it is something else. The
  // endings of the suite's own files are left to the output guard, which
  // says what they are kept for.
  bool kept = ending == "prob" || ending == "kde" || ending == "settings";
  if (!ending.empty() && ending != "svg" && !kept &&
      format == PictureFormat::Svg) {
    throw Error("cannot write " + output + ": " + tool +
                " writes .svg, .png or " + ".pdf pictures, not ." + ending);
  }
  return format;
}

#if PDPLOT_PICTURES

namespace {

// Cairo's image surfaces end at 32767 pixels a side; a quarter of a
// gigapixel is already a gigabyte.
constexpr double kMostSide = 32767;
constexpr double kMostPixels = 1 << 28;
constexpr double kPointsPerPixel = 72.0 / 96.0;

cairo_status_t append_bytes(void* closure, const unsigned char* data,
                            unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Owns what the C libraries hand out.
struct Drawing {
  RsvgHandle* handle = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Drawing() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (handle) g_object_unref(handle);
  }
};

void draw(Drawing& d, const std::string& svg, double w, double h) {
  GError* error = nullptr;
  d.handle = rsvg_handle_new_from_data(
      reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (d.handle) {
    d.cr = cairo_create(d.surface);
    RsvgRectangle viewport{0, 0, w, h};
    rsvg_handle_render_document(d.handle, d.cr, &viewport, &error);
  }
  if (error) {
    std::string why = error->message;
    g_error_free(error);
    throw Error("cannot draw the picture: " + why);
  }
  if (cairo_status(d.cr) != CAIRO_STATUS_SUCCESS) {
    throw Error(std::string("cannot draw the picture: ") +
                cairo_status_to_string(cairo_status(d.cr)));
  }
}

// The PNG's pixels a side at `dpi`.
double png_side(int pixels, int dpi) {
  return std::ceil(pixels * (dpi / 96.0));
}

bool png_fits(int width, int height, int dpi) {
  double w = png_side(width, dpi), h = png_side(height, dpi);
  return w <= kMostSide && h <= kMostSide && w * h <= kMostPixels;
}

std::string png_bytes(const std::string& svg, int width, int height, int dpi) {
  double w = png_side(width, dpi), h = png_side(height, dpi);
  if (!png_fits(width, height, dpi)) {
    // The advice is the highest resolution that fits: at pdplot's largest
    // picture, 20000 pixels square, that is 78 dots per inch.
    int fits = dpi - 1;
    while (fits > 1 && !png_fits(width, height, fits)) --fits;
    throw Error("--dpi " + std::to_string(dpi) + " makes a PNG of " +
                std::to_string(static_cast<long>(w)) + " by " +
                std::to_string(static_cast<long>(h)) +
                " pixels, more than pdplot draws; give --dpi " +
                std::to_string(fits) + " or lower");
  }
  Drawing d;
  d.surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  draw(d, svg, w, h);
  std::string out;
  cairo_surface_flush(d.surface);
  if (cairo_surface_write_to_png_stream(d.surface, append_bytes, &out) !=
      CAIRO_STATUS_SUCCESS) {
    throw Error("cannot encode the PNG picture");
  }
  return out;
}

std::string pdf_bytes(const std::string& svg, int width, int height) {
  double w = width * kPointsPerPixel, h = height * kPointsPerPixel;
  std::string out;
  Drawing d;
  d.surface = cairo_pdf_surface_create_for_stream(append_bytes, &out, w, h);
  draw(d, svg, w, h);
  cairo_show_page(d.cr);
  cairo_surface_finish(d.surface);
  if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
    throw Error("cannot write the PDF picture");
  }
  return out;
}

}  // namespace

bool can_render(PictureFormat) { return true; }

#if defined(__SANITIZE_ADDRESS__)
// The font library behind librsvg keeps the fonts it has found until the
// process ends, by design; the leak checker of a sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

std::string render_picture(const std::string& svg, PictureFormat format,
                           int width, int height, int dpi) {
  if (format == PictureFormat::Png) return png_bytes(svg, width, height, dpi);
  if (format == PictureFormat::Pdf) return pdf_bytes(svg, width, height);
  return svg;
}

#else

bool can_render(PictureFormat format) { return format == PictureFormat::Svg; }

std::string render_picture(const std::string& svg, PictureFormat format, int,
                           int, int) {
  if (format != PictureFormat::Svg) {
    throw Error("this build has no librsvg and cairo for PNG or PDF");
  }
  return svg;
}

#endif

}  // namespace figure
