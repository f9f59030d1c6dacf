#include "platform/RasterImage.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/FileIO.h"

namespace quorvel::platform {

namespace {

struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
using PixbufLoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectRelease>;

struct HeaderCheck {
  ImageLimits limits;
  bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader*, int width, int height, gpointer data) {
  auto* check = static_cast<HeaderCheck*>(data);
  if (width > check->limits.maxWidth || height > check->limits.maxHeight || width <= 0 || height <= 0) {
    check->tooLarge = true;
  }
}

// Copies gdk-pixbuf's RGB(A) rows into cairo's premultiplied native-endian ARGB32.
std::shared_ptr<cairo_surface_t> toCairoSurface(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3)) {
    throw ImageError("unsupported pixel layout");
  }
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                           cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageError("cannot hold the image");
  cairo_surface_flush(surface.get());
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int targetStride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + static_cast<size_t>(y) * rowstride;
    auto* out = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * targetStride);
    for (int x = 0; x < width; ++x, in += channels) {
      const uint32_t a = alpha ? in[3] : 255;
      const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

RasterImage RasterImage::decode(std::string_view bytes, ImageLimits limits) {
  PixbufLoaderPtr loader(gdk_pixbuf_loader_new());
  HeaderCheck check{limits};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &check);
  // Fed in pieces so that a refused header stops the decoding before the pixels are read.
  constexpr size_t kPiece = 64 * 1024;
  bool written = true;
  for (size_t at = 0; at < bytes.size() && written && !check.tooLarge; at += kPiece) {
    const size_t length = std::min(kPiece, bytes.size() - at);
    written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data() + at), length,
                                      nullptr) != FALSE;
  }
  GError* error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  if (check.tooLarge) throw ImageError("the image is larger than admitted");
  if (!written || !closed) throw ImageError("not a readable image");
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (pixbuf == nullptr) throw ImageError("not a readable image");
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  return RasterImage(toCairoSurface(pixbuf), width, height);
}

RasterImage RasterImage::read(const std::filesystem::path& file, ImageLimits limits) {
  std::string bytes;
  try {
    bytes = readFile(file);
  } catch (const std::system_error& error) {
    throw ImageError(error.what());
  }
  return decode(bytes, limits);
}

}  // namespace quorvel::platform
