/*
 * Draws one PDF page through poppler-glib into a cairo image and keeps a copy of its raw memory.
 * All work happens in the constructor: the file is checked and opened, the page fetched and
 * measured, a white surface drawn on, and its rows copied out. The document and surface are
 * released when the constructor ends, so the object depends on neither.
 */
#include "platform/PageBitmap.h"

#include <cairo.h>
#include <poppler.h>

#include <bit>
#include <cmath>

#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

static_assert(std::endian::native == std::endian::little,
              "cairo's ARGB32 words lie in memory as blue, green, red, alpha only on little-endian machines");

namespace {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

PageBitmap::PageBitmap(const std::filesystem::path& file, int page, double pixelsPerPoint) {
  // Constructing a PdfReader keeps poppler's diagnostics off standard error and refuses what it cannot open.
  const PdfReader check(file);
  GError* error = nullptr;
  // A file URI needs an absolute path. The returned string is owned here and freed once the
  // document call is done with it, whether or not that succeeded.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("bad path " + file.string());
  }
  const std::unique_ptr<PopplerDocument, GObjectRelease> document(poppler_document_new_from_file(uri, nullptr, &error));
  g_free(uri);
  if (!document) {
    g_clear_error(&error);
    throw PdfReadError("cannot open " + file.string());
  }
  documentPages_ = poppler_document_get_n_pages(document.get());
  const std::unique_ptr<PopplerPage, GObjectRelease> popplerPage(poppler_document_get_page(document.get(), page));
  if (!popplerPage) throw PdfReadError("no page " + std::to_string(page));
  double pageWidth = 0, pageHeight = 0;
  poppler_page_get_size(popplerPage.get(), &pageWidth, &pageHeight);
  // Rounds up so that a partly covered last column is kept: 595.28 points at scale 2 are 1190.56,
  // giving 1191. A product of 200.0000000001 still gives 200.
  width_ = static_cast<int>(std::ceil(pageWidth * pixelsPerPoint - 1e-9));
  height_ = static_cast<int>(std::ceil(pageHeight * pixelsPerPoint - 1e-9));

  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
  const CairoContextPtr cairo(cairo_create(surface.get()));
  cairo_set_source_rgb(cairo.get(), 1, 1, 1);
  cairo_paint(cairo.get());
  cairo_scale(cairo.get(), pixelsPerPoint, pixelsPerPoint);
  poppler_page_render(popplerPage.get(), cairo.get());
  // cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(surface.get());
  // An error stays on the surface, so this one test also catches a failed creation.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw PdfReadError("cannot draw " + file.string());

  bytesPerRow_ = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Copies whole rows with their padding, so readers must step by bytesPerRow(), not width × 4.
  if (data != nullptr) bytes_.assign(data, data + bytesPerRow_ * static_cast<std::size_t>(height_));
}

}  // namespace quorvel::platform
