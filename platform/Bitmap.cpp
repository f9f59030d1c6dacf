#include "platform/Bitmap.h"

#include <cairo.h>

#include "platform/DrawingContext.h"
#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

std::optional<std::string> imageSurfacePixelBytes(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (data == nullptr || stride < width * 4) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::string bytes;
  bytes.reserve(rowBytes * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    bytes.append(reinterpret_cast<const char*>(data + static_cast<std::size_t>(row) * stride), rowBytes);
  }
  return bytes;
}

Bitmap::Bitmap(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) throw BitmapError("bitmap size out of range");
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    throw BitmapError("cannot make a bitmap of " + std::to_string(width) + " × " + std::to_string(height));
  }
  // cairo clears a new image surface to transparent black.
  const CairoContextPtr cairo(cairo_create(surface_));
  if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    throw BitmapError("cannot draw into the bitmap");
  }
  context_ = std::make_unique<DrawingContext>(cairo.get(), static_cast<double>(height));
}

Bitmap::~Bitmap() {
  context_.reset();
  cairo_surface_destroy(surface_);
}

DrawingContext& Bitmap::context() { return *context_; }

std::string Bitmap::pixelBytes() const {
  std::optional<std::string> bytes = imageSurfacePixelBytes(surface_);
  if (!bytes) throw BitmapError("no pixel memory");
  return std::move(*bytes);
}

void Bitmap::writePng(const std::filesystem::path& file) const {
  cairo_surface_flush(surface_);
  const cairo_status_t status = cairo_surface_write_to_png(surface_, file.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw BitmapError("cannot write " + file.string() + ": " + cairo_status_to_string(status));
  }
}

}  // namespace quorvel::platform
