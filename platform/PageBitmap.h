#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/PdfReader.h"

namespace quorvel::platform {

// One page of a PDF drawn by poppler-glib into a 32-bit bitmap that was filled with white first: 8 bits per
// component, premultiplied alpha, 32-bit little-endian words, so each pixel lies in memory as blue, green,
// red, alpha. The first row in memory is the top edge of the page; page point (x, y), y up, falls on column
// trunc(x × scale) and row trunc((page height − y) × scale). The raw bytes are exposed as they are so that
// pixel rules can be stated on them.
class PageBitmap {
 public:
  // Draws page `page` (from 0) at `pixelsPerPoint`. Throws PdfReadError when the file does not open or has
  // no such page.
  PageBitmap(const std::filesystem::path& file, int page, double pixelsPerPoint);

  int documentPageCount() const { return documentPages_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return 32; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  int documentPages_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::size_t bytesPerRow_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quorvel::platform
