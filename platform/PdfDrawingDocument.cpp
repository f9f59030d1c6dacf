/*
 * Opens a PDF through poppler-glib, records the size of each page up front, and renders single
 * pages into a cairo context or a bitmap. The constructor loads the document and fills sizes_,
 * from which page counts and sizes are then answered without asking poppler again. Both ways of
 * drawing end in draw(), which fetches the page from the open document and lets it go after
 * rendering.
 */
#include "platform/PdfDrawingDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

struct PdfDrawingDocument::Document {
  GObjectPtr<PopplerDocument> document;

  // Only pages that exist are asked for: poppler-glib warns on standard error about any other index.
  GObjectPtr<PopplerPage> page(int index) const {
    if (index < 0 || index >= poppler_document_get_n_pages(document.get())) return nullptr;
    return GObjectPtr<PopplerPage>(poppler_document_get_page(document.get(), index));
  }
};

PdfDrawingDocument::PdfDrawingDocument(const std::filesystem::path& file) : document_(std::make_unique<Document>()) {
  silencePopplerDiagnostics();
  GError* error = nullptr;
  // poppler loads from a URI, and g_filename_to_uri accepts absolute paths only, so a relative
  // path is resolved first.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("bad path " + file.string());
  }
  document_->document.reset(poppler_document_new_from_file(uri, nullptr, &error));
  g_free(uri);
  if (!document_->document) {
    g_clear_error(&error);
    throw PdfReadError("cannot open " + file.string());
  }
  const int pages = poppler_document_get_n_pages(document_->document.get());
  // A negative count would turn into a huge size_t, so it is raised to 0; the loop below then does
  // not run.
  sizes_.reserve(static_cast<std::size_t>(std::max(pages, 0)));
  for (int index = 0; index < pages; ++index) {
    const GObjectPtr<PopplerPage> page = document_->page(index);
    // Skipping a page would shift the later entries, since sizes_ is indexed by page number, so
    // one unreadable page fails the whole opening.
    if (!page) throw PdfReadError("no page " + std::to_string(index));
    Size size;
    poppler_page_get_size(page.get(), &size.width, &size.height);
    sizes_.push_back(size);
  }
}

PdfDrawingDocument::~PdfDrawingDocument() = default;

std::optional<PdfDrawingDocument::Size> PdfDrawingDocument::pageSize(int page) const {
  if (page < 0 || page >= pageCount()) return std::nullopt;
  return sizes_[static_cast<std::size_t>(page)];
}

void PdfDrawingDocument::draw(int page, cairo_t* cairo) const {
  const GObjectPtr<PopplerPage> popplerPage = document_->page(page);
  if (popplerPage) poppler_page_render(popplerPage.get(), cairo);
}

void PdfDrawingDocument::drawPage(int page, double scale, Bitmap& bitmap) const {
  const std::optional<Size> size = pageSize(page);
  if (!size) throw PdfReadError("no page " + std::to_string(page));
  const CairoContextPtr cairo(cairo_create(bitmap.native()));
  // poppler draws in a y-down space whose origin is the page's upper-left corner; placing that corner
  // scale × height above the bitmap's bottom edge puts the page's lower-left corner on the bitmap's.
  cairo_translate(cairo.get(), 0, bitmap.height() - scale * size->height);
  // The scale follows the translation, so the shift is in bitmap pixels: an 800 point page at
  // scale 2 on a bitmap 1700 high moves down 1700 − 1600 = 100 pixels. Scaling first would double
  // that.
  cairo_scale(cairo.get(), scale, scale);
  draw(page, cairo.get());
  // Rendering returns no result of its own; a cairo failure stays in the context's status.
  const cairo_status_t status = cairo_status(cairo.get());
  cairo_surface_flush(bitmap.native());
  if (status != CAIRO_STATUS_SUCCESS)
    throw BitmapError(std::string("drawing failed: ") + cairo_status_to_string(status));
}

}  // namespace quorvel::platform
