/*
 * Encodes drawn pixels as PNG or JPEG files held in memory. Both PNG overloads pass their cairo
 * surface to one helper, whose stream callback gathers the output in a string; they differ in the
 * exception type thrown. JPEG has no alpha, so that path first lays the pixels over white in an
 * RGB pixbuf and then lets gdk-pixbuf encode it.
 */
#include "platform/ImageEncoding.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

namespace {

// cairo may deliver the file in several pieces, so each is appended; closure is the string given
// by writePngBytes.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool writePngBytes(cairo_surface_t* surface, std::string& bytes) {
  return cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string encodePng(const RasterImage& image) {
  std::string bytes;
  if (!writePngBytes(image.native(), bytes)) throw ImageError("the image cannot be encoded as PNG");
  return bytes;
}

std::string encodePng(const Bitmap& bitmap) {
  std::string bytes;
  if (!writePngBytes(bitmap.native(), bytes)) throw BitmapError("the bitmap cannot be encoded as PNG");
  return bytes;
}

std::string encodeJpeg(const Bitmap& bitmap, int quality) {
  const std::string pixels = bitmap.pixelBytes();
  const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.width(), bitmap.height()));
  if (!pixbuf) throw BitmapError("cannot hold the bitmap for JPEG");
  guchar* target = gdk_pixbuf_get_pixels(pixbuf.get());
  const int targetStride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      // Premultiplied blue, green, red, alpha over white: each component plus the white left uncovered.
      const auto* source =
          reinterpret_cast<const std::uint8_t*>(pixels.data()) + (static_cast<std::size_t>(y) * bitmap.width() + x) * 4;
      // Pixbuf rows may end in padding, hence the rowstride; the source is indexed as packed rows
      // of width × 4 bytes.
      guchar* out = target + static_cast<std::size_t>(y) * targetStride + static_cast<std::size_t>(x) * 3;
      const int uncovered = 255 - source[3];
      // Channel 0 (red) comes from source[2], as the source starts with blue. Black at alpha 128
      // gives 0 + 127 = 127, a mid grey.
      for (int channel = 0; channel < 3; ++channel) {
        const int value = source[2 - channel] + uncovered;
        out[channel] = static_cast<guchar>(value > 255 ? 255 : value);
      }
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  const std::string qualityText = std::to_string(quality);
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", nullptr, "quality", qualityText.c_str(),
                                 nullptr)) {
    throw BitmapError("the bitmap cannot be encoded as JPEG");
  }
  // The encoded data is binary and may hold zero bytes, so its length comes from size.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace quorvel::platform
