#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PdfReader.h"

namespace quorvel::platform {

// One page of a PDF drawn (PdfDrawingDocument) at a scale into a 32-bit bitmap that was filled with white
// first, for pixel checks: 8 bits per component, premultiplied alpha, 32-bit little-endian words, so each
// pixel lies in memory as blue, green, red, alpha. The first row in memory is the top edge of the page; the
// bitmap is ceil(side × scale) pixels a side, and page point (x, y), y up, falls on column
// floor(x × scale) and row floor((page height − y) × scale).
class PageRaster {
 public:
  struct Pixel {
    std::uint8_t red, green, blue;
  };

  // Draws page `page` (from 0) at `pixelsPerPoint`. Throws PdfReadError when the file does not open, has
  // no such page or cannot be drawn.
  PageRaster(const std::filesystem::path& file, int page, double pixelsPerPoint);

  int documentPageCount() const { return documentPages_; }
  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels
  int bitsPerPixel() const { return 32; }
  // The raw bytes as laid out above, bytesPerRow() to a row (at least width × 4), the top row first.
  std::size_t bytesPerRow() const { return stride_; }
  std::span<const std::uint8_t> bytes() const { return data_; }

  // The pixel under a point of the page drawing space (clamped to the bitmap).
  Pixel at(Point point) const;
  // Pixels inside the rectangle whose every channel is at most the threshold (0 black … 255 white).
  int countDarkerThan(const Rect& area, int threshold) const;
  // Pixels inside the rectangle that are not (near) white.
  int countInked(const Rect& area) const { return countDarkerThan(area, 235); }
  // The bounds (page drawing space) of the pixels inside the area darker than the threshold, or nothing.
  std::optional<Rect> inkedBounds(const Rect& area, int threshold = 235) const;
  // Writes the bitmap as a PNG file (for looking at it).
  void writePng(const std::filesystem::path& file) const;

 private:
  Pixel pixel(int x, int y) const;
  struct PixelRange {
    int left, right, top, bottom;  // half open, rows counted from the top
  };
  PixelRange pixelsOf(const Rect& area) const;
  int documentPages_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::size_t stride_ = 0;
  double scale_ = 1;
  double pageHeight_ = 0;
  std::vector<std::uint8_t> data_;  // cairo ARGB32, native endian
};

}  // namespace quorvel::platform
