#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace quorvel::platform {

// A4 in points.
inline constexpr double kA4Width = 595.2756;
inline constexpr double kA4Height = 841.8898;

// A PDF file being drawn with cairo, page by page. The file is written through our own descriptor, so a
// write failure (a full disk) is reported with its errno: finish() throws std::system_error for it, after
// the surface is finished. Nothing is removed on failure; the caller owns the file name.
class PdfSurface {
 public:
  // Creates (or truncates) the file with permissions 0600 and starts the first page. Throws
  // std::system_error when the file cannot be created, DrawingError when cairo refuses.
  PdfSurface(const std::filesystem::path& file, double width = kA4Width, double height = kA4Height);
  ~PdfSurface();
  PdfSurface(const PdfSurface&) = delete;
  PdfSurface& operator=(const PdfSurface&) = delete;

  // The page's drawing context; throws DrawingError once the surface is finished.
  DrawingContext& context();

  // Ends the current page; the next one gets the size given. cairo writes finished pages out as it goes, so
  // a failed write can surface here: std::system_error with its errno.
  void nextPage(double width, double height);
  // Throws std::system_error when a write to the file has failed so far (cairo reports only that it failed).
  void checkWrites() const;
  // Ends the last page, writes the file out and closes it. Throws std::system_error for a failed write or
  // close, DrawingError for any other cairo failure.
  void finish();

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
  cairo_surface_t* surface_ = nullptr;
  std::unique_ptr<DrawingContext> context_;
  bool finished_ = false;
};

}  // namespace quorvel::platform
