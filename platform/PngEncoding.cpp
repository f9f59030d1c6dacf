/*
 * Encodes a raster image as PNG in memory, with cairo delivering the bytes piece by piece to a
 * callback that appends them to a string.
 */
#include "platform/PngEncoding.h"

#include <cairo.h>

namespace quorvel::platform {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string encodePng(const RasterImage& image) {
  std::string bytes;
  // The callback runs only during this call, so it can point at the local string.
  if (cairo_surface_write_to_png_stream(image.native(), appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) {
    throw ImageError("the image cannot be encoded as PNG");
  }
  return bytes;
}

}  // namespace quorvel::platform
