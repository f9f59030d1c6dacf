/*
 * Draws one PDF page into memory and then answers questions about its pixels: the colour at a
 * point, the bounds of dark marks in an area, and the number of dark pixels. The constructor does
 * the drawing and copies the pixels; later calls only read that copy. Callers speak in page points
 * with y upward, while rows run downward from the top edge, so each conversion subtracts y from
 * the page height before scaling.
 */
#include "platform/PageRaster.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/GraphicsOwners.h"
#include "platform/PdfDrawingDocument.h"

namespace quorvel::platform {

static_assert(std::endian::native == std::endian::little,
              "cairo's ARGB32 words lie in memory as blue, green, red, alpha only on little-endian machines");

PageRaster::PageRaster(const std::filesystem::path& file, int page, double pixelsPerPoint) : scale_(pixelsPerPoint) {
  const PdfDrawingDocument document(file);
  documentPages_ = document.pageCount();
  const std::optional<PdfDrawingDocument::Size> size = document.pageSize(page);
  if (!size) throw PdfReadError("no page " + std::to_string(page));
  pageHeight_ = size->height;
  // The epsilon keeps a side that is a whole number of pixels up to rounding noise from growing by one.
  width_ = static_cast<int>(std::ceil(size->width * scale_ - 1e-9));
  height_ = static_cast<int>(std::ceil(size->height * scale_ - 1e-9));

  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
  const CairoContextPtr cairo(cairo_create(surface.get()));
  // Paper must be painted white, as a new ARGB32 surface is transparent black and would count as
  // dark.
  cairo_set_source_rgb(cairo.get(), 1, 1, 1);
  cairo_paint(cairo.get());
  cairo_scale(cairo.get(), scale_, scale_);
  document.draw(page, cairo.get());
  cairo_surface_flush(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw PdfReadError("cannot draw " + file.string());
  stride_ = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  if (data != nullptr) data_.assign(data, data + stride_ * static_cast<std::size_t>(height_));
}

// Coordinates outside the image read the nearest edge pixel. The raster must be at least one pixel
// wide and high, since clamp needs a lower bound not above the upper.
PageRaster::Pixel PageRaster::pixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  std::uint32_t value;
  // memcpy reads the word without alignment or aliasing trouble. Red lies in bits 16 to 23, green
  // in 8 to 15 and blue in 0 to 7; alpha is dropped.
  std::memcpy(&value, data_.data() + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4, 4);
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

// With page height 100 and scale 2, the point (10.3, 99.8) falls on column 20, row 0. At y = 0 the
// row computes to 200, which pixel() pulls back to 199.
PageRaster::Pixel PageRaster::at(Point point) const {
  return pixel(static_cast<int>(std::floor(point.x * scale_)),
               static_cast<int>(std::floor((pageHeight_ - point.y) * scale_)));
}

// Ranges are half-open and take in pixels the area only partly covers. The top row comes from
// maxY: with page height 100 and scale 2, an area from y = 10 to 15.2 gives rows 169 up to, but
// not including, 180.
PageRaster::PixelRange PageRaster::pixelsOf(const Rect& area) const {
  return {std::max(0, static_cast<int>(std::floor(area.minX() * scale_))),
          std::min(width_, static_cast<int>(std::ceil(area.maxX() * scale_))),
          std::max(0, static_cast<int>(std::floor((pageHeight_ - area.maxY()) * scale_))),
          std::min(height_, static_cast<int>(std::ceil((pageHeight_ - area.minY()) * scale_)))};
}

std::optional<Rect> PageRaster::inkedBounds(const Rect& area, int threshold) const {
  const auto [left, right, top, bottom] = pixelsOf(area);
  // The limits start crossed, so the first dark pixel sets all four. When the area overlaps the
  // page but holds no such pixel, maxX stays at left - 1, below minX.
  int minX = right, maxX = left - 1, minY = bottom, maxY = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Pixel p = pixel(x, y);
      // A pixel is ink only when all three components are at or below the threshold; pure red is
      // not ink at 100.
      if (p.red > threshold || p.green > threshold || p.blue > threshold) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < minX) return std::nullopt;
  // maxX and maxY are the last dark pixels, so 1 is added to reach their far edges. Columns 4 to 7
  // and rows 10 to 13 at scale 2 on a page 100 high give x 2, y 93, width 2 and height 2.
  return Rect{minX / scale_, pageHeight_ - (maxY + 1) / scale_, (maxX + 1 - minX) / scale_, (maxY + 1 - minY) / scale_};
}

// Uses the same ink test as inkedBounds. An area wholly outside the page leaves the loops nothing
// to visit and counts 0.
int PageRaster::countDarkerThan(const Rect& area, int threshold) const {
  const auto [left, right, top, bottom] = pixelsOf(area);
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Pixel p = pixel(x, y);
      if (p.red <= threshold && p.green <= threshold && p.blue <= threshold) ++count;
    }
  }
  return count;
}

void PageRaster::writePng(const std::filesystem::path& file) const {
  // cairo wants writable memory, which this const method cannot lend from data_. The copy is
  // declared before the surface, so it outlives it.
  std::vector<std::uint8_t> copy = data_;
  const CairoSurfacePtr surface(cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32, width_, height_,
                                                                    static_cast<int>(stride_)));
  cairo_surface_write_to_png(surface.get(), file.c_str());
}

}  // namespace quorvel::platform
