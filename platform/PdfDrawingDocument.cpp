#include "platform/PdfDrawingDocument.h"

#include <cairo.h>
#include <poppler.h>

#include <memory>

#include "platform/Bitmap.h"
#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

namespace {

struct GObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
using PopplerPagePtr = std::unique_ptr<PopplerPage, GObjectRelease>;

PopplerPagePtr pageOf(PopplerDocument* document, int page) {
  if (page < 0 || page >= poppler_document_get_n_pages(document)) return nullptr;
  return PopplerPagePtr(poppler_document_get_page(document, page));
}

}  // namespace

PdfDrawingDocument::PdfDrawingDocument(const std::filesystem::path& file) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("bad path " + file.string());
  }
  document_ = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (document_ == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("cannot open " + file.string());
  }
}

PdfDrawingDocument::~PdfDrawingDocument() { g_object_unref(document_); }

int PdfDrawingDocument::pageCount() const { return poppler_document_get_n_pages(document_); }

std::optional<PdfDrawingDocument::Size> PdfDrawingDocument::pageSize(int page) const {
  const PopplerPagePtr popplerPage = pageOf(document_, page);
  if (!popplerPage) return std::nullopt;
  Size size;
  poppler_page_get_size(popplerPage.get(), &size.width, &size.height);
  return size;
}

void PdfDrawingDocument::drawPage(int page, double scale, Bitmap& bitmap) const {
  const PopplerPagePtr popplerPage = pageOf(document_, page);
  if (!popplerPage) throw PdfReadError("no page " + std::to_string(page));
  double width = 0, height = 0;
  poppler_page_get_size(popplerPage.get(), &width, &height);
  const CairoContextPtr cairo(cairo_create(bitmap.native()));
  // poppler draws in a y-down space whose origin is the page's upper-left corner; placing that corner
  // scale × height above the bitmap's bottom edge puts the page's lower-left corner on the bitmap's.
  cairo_translate(cairo.get(), 0, bitmap.height() - scale * height);
  cairo_scale(cairo.get(), scale, scale);
  poppler_page_render(popplerPage.get(), cairo.get());
  const cairo_status_t status = cairo_status(cairo.get());
  cairo_surface_flush(bitmap.native());
  if (status != CAIRO_STATUS_SUCCESS)
    throw BitmapError(std::string("drawing failed: ") + cairo_status_to_string(status));
}

}  // namespace quorvel::platform
