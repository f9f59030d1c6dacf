#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace quorvel::platform {

class DrawingContext;

// A bitmap that cannot be made, drawn into or written as a PNG file.
class BitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bitmap of 32-bit pixels: 8 bits per component, device RGB, alpha premultiplied and stored first in
// native (little-endian) order, so that each pixel lies in memory as blue, green, red, alpha; the first row
// in memory is the top edge of the image. The row length (stride) is cairo's, at least width × 4 bytes.
// A new bitmap is fully transparent.
class Bitmap {
 public:
  // Throws BitmapError when width or height is below 1 or cairo cannot make the bitmap.
  Bitmap(int width, int height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels

  // A drawing context over the whole bitmap: one unit per pixel, origin at the lower-left corner, y up.
  DrawingContext& context();

  // The pixel bytes: the rows from the top downwards, of each row its first width × 4 bytes (padding at a
  // row's end is left out); width × height × 4 bytes in all. Flushes pending drawing first. Throws
  // BitmapError when the pixel memory is not available.
  std::string pixelBytes() const;

  // Writes the bitmap as a PNG file (cairo's encoder, 8 bits per component with alpha), replacing a file
  // of that name. Throws BitmapError when the file cannot be written.
  void writePng(const std::filesystem::path& file) const;

  cairo_surface_t* native() const { return surface_; }

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_ = nullptr;
  std::unique_ptr<DrawingContext> context_;
};

}  // namespace quorvel::platform
