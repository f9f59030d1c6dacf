#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace quorvel::platform {

// An image file that cannot be read, is not an image, or is larger than the reader admits.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest image the reader decodes. An image is refused from the size in its header, before any pixel
// is decoded, so a small file that declares a huge picture costs no memory.
struct ImageLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
};

// A decoded bitmap image (the first image of a PNG, JPEG or any format gdk-pixbuf reads), kept as a
// cairo image surface. Copies share the pixels.
class RasterImage {
 public:
  static RasterImage read(const std::filesystem::path& file, ImageLimits limits = {});
  static RasterImage decode(std::string_view bytes, ImageLimits limits = {});

  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels
  cairo_surface_t* native() const { return surface_.get(); }

 private:
  RasterImage(std::shared_ptr<cairo_surface_t> surface, int width, int height)
      : surface_(std::move(surface)), width_(width), height_(height) {}
  std::shared_ptr<cairo_surface_t> surface_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quorvel::platform
