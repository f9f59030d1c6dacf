#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PdfReader.h"

typedef struct _cairo cairo_t;

namespace quorvel::platform {

class Bitmap;

// A finished PDF opened with poppler-glib for drawing its pages: the one rasteriser of PDF pages here. The
// preview window draws pages straight into its cairo context (draw), the pixel checks draw them into a
// bitmap on white (PageRaster), the visual candidates into a Bitmap (drawPage). Opening reads the page
// sizes only; a page is parsed when it is drawn, so a long document opens about as fast as a short one.
// Pages are counted from 0. One thread at a time (poppler-glib documents are not shared between threads).
class PdfDrawingDocument {
 public:
  struct Size {
    double width = 0;   // points
    double height = 0;  // points
  };

  // Throws PdfReadError when the file cannot be opened as a PDF (missing, damaged, encrypted) or a page
  // cannot be read.
  explicit PdfDrawingDocument(const std::filesystem::path& file);
  ~PdfDrawingDocument();
  PdfDrawingDocument(const PdfDrawingDocument&) = delete;
  PdfDrawingDocument& operator=(const PdfDrawingDocument&) = delete;

  int pageCount() const { return static_cast<int>(sizes_.size()); }

  // The page's size in points as it is drawn (its crop box after any page rotation; the crop box defaults
  // to the media box and equals it in the reports), or nothing when there is no such page.
  std::optional<Size> pageSize(int page) const;

  // Draws the page over what the context's target holds, with the page's upper-left corner at the
  // context's origin and one point per unit of the context's current transformation; the caller fills the
  // background and sets the scale. Draws nothing for a page that does not exist.
  void draw(int page, cairo_t* cairo) const;

  // Draws the page over what the bitmap holds, the drawing space scaled by `scale` in both directions with
  // the page's lower-left corner at the bitmap's lower-left corner. Throws PdfReadError for a missing page
  // and BitmapError when cairo fails.
  void drawPage(int page, double scale, Bitmap& bitmap) const;

 private:
  struct Document;
  std::unique_ptr<Document> document_;
  std::vector<Size> sizes_;
};

}  // namespace quorvel::platform
