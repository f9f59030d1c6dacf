#pragma once

#include <filesystem>
#include <optional>

#include "platform/PdfReader.h"

typedef struct _PopplerDocument PopplerDocument;

namespace quorvel::platform {

class Bitmap;

// A PDF opened for drawing its pages into bitmaps (poppler-glib). Pages are counted from 0.
class PdfDrawingDocument {
 public:
  // Throws PdfReadError when the file cannot be opened as a PDF (missing, damaged, encrypted).
  explicit PdfDrawingDocument(const std::filesystem::path& file);
  ~PdfDrawingDocument();
  PdfDrawingDocument(const PdfDrawingDocument&) = delete;
  PdfDrawingDocument& operator=(const PdfDrawingDocument&) = delete;

  int pageCount() const;

  struct Size {
    double width = 0;   // points
    double height = 0;  // points
  };
  // The page's size in points as it is drawn (its crop box, which defaults to the media box and equals it
  // in the reports), or nothing when there is no such page.
  std::optional<Size> pageSize(int page) const;

  // Draws the page over what the bitmap holds, the drawing space scaled by `scale` in both directions with
  // the page's lower-left corner at the bitmap's lower-left corner. Throws PdfReadError for a missing page
  // and BitmapError when cairo fails.
  void drawPage(int page, double scale, Bitmap& bitmap) const;

 private:
  PopplerDocument* document_ = nullptr;
};

}  // namespace quorvel::platform
