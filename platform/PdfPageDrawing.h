#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace quorvel::platform {

// A finished PDF opened with poppler-glib for drawing its pages onto the screen. Opening reads the page
// sizes only; a page is parsed and drawn when it is asked for, so a long document opens about as fast as
// a short one. Main thread only (poppler-glib documents are not shared between threads).
class PdfPageDrawing {
 public:
  struct PageSize {
    double width = 0;   // points
    double height = 0;  // points
  };

  explicit PdfPageDrawing(const std::filesystem::path& file);  // throws PdfReadError
  ~PdfPageDrawing();
  PdfPageDrawing(const PdfPageDrawing&) = delete;
  PdfPageDrawing& operator=(const PdfPageDrawing&) = delete;

  int pageCount() const { return static_cast<int>(sizes_.size()); }
  // The page's size in points (width, height as shown: its media box after any page rotation).
  PageSize pageSize(int page) const { return sizes_.at(static_cast<std::size_t>(page)); }

  // Draws page `page` (from 0) into the cairo context (a cairo_t*) with its upper-left corner at the
  // context's origin, one point per unit of the context's current transformation. The caller fills the
  // background and sets the scale.
  void draw(int page, void* cairo) const;

 private:
  struct Document;
  std::unique_ptr<Document> document_;
  std::vector<PageSize> sizes_;
};

}  // namespace quorvel::platform
