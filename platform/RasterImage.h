#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace quorvel::platform {

// An image file that cannot be read, is not an image, or is larger than the reader admits.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest image the reader decodes: the sizes of an approval image as the application stores it
// (at most 4096 pixels a side in a PNG file of at most 4,000,000 bytes). An image is refused from the size
// in its header, before any pixel is decoded, and a file from its size, before it is read, so neither a
// small file that declares a huge picture nor a huge file costs memory: one image holds at most
// 4096 × 4096 × 4 bytes (64 MiB) of pixels.
struct ImageLimits {
  int maxWidth = 4096;
  int maxHeight = 4096;
  std::size_t maxBytes = 4'000'000;
};

// A decoded bitmap image (a PNG or a baseline or progressive JPEG), kept as a cairo image surface. Copies
// share the pixels. An image cut short or with a decoder error anywhere in its stream is refused whole.
// Every decoded image carries a unique id of its own, so a PDF embeds it once however often it is drawn.
class RasterImage {
 public:
  static RasterImage read(const std::filesystem::path& file, ImageLimits limits = {});
  static RasterImage decode(std::string_view bytes, ImageLimits limits = {});

  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels
  // The pixel bytes as Bitmap::pixelBytes lays them out: the rows from the top downwards, width × 4 bytes
  // of each, every pixel blue, green, red, alpha in memory (alpha premultiplied). Throws ImageError when
  // the pixel memory is not available.
  std::string pixelBytes() const;
  cairo_surface_t* native() const { return surface_.get(); }

 private:
  RasterImage(std::shared_ptr<cairo_surface_t> surface, int width, int height)
      : surface_(std::move(surface)), width_(width), height_(height) {}
  std::shared_ptr<cairo_surface_t> surface_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace quorvel::platform
