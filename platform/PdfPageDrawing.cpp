/*
 * Loads a PDF with poppler-glib and renders its pages on request into a cairo context handed in by
 * the caller. The constructor copies out each page's size and releases the page at once; draw()
 * fetches its page anew from the document, which stays open as long as the object lives.
 */
#include "platform/PdfPageDrawing.h"

#include <cairo.h>
#include <poppler.h>

#include "platform/PdfReader.h"

namespace quorvel::platform {

struct PdfPageDrawing::Document {
  PopplerDocument* document = nullptr;
  // Drops the reference that loading returned. The pointer is still null when the constructor
  // throws before a document was loaded.
  ~Document() {
    if (document != nullptr) g_object_unref(document);
  }
};

PdfPageDrawing::PdfPageDrawing(const std::filesystem::path& file) : document_(std::make_unique<Document>()) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("bad path " + file.string());
  }
  document_->document = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (document_->document == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("cannot open " + file.string());
  }
  const int pages = poppler_document_get_n_pages(document_->document);
  sizes_.reserve(static_cast<std::size_t>(pages));
  for (int index = 0; index < pages; ++index) {
    PopplerPage* page = poppler_document_get_page(document_->document, index);
    if (page == nullptr) throw PdfReadError("no page " + std::to_string(index));
    PageSize size;
    poppler_page_get_size(page, &size.width, &size.height);
    g_object_unref(page);
    // Entries are added in page order, so the position in sizes_ is the page number.
    sizes_.push_back(size);
  }
}

PdfPageDrawing::~PdfPageDrawing() = default;

void PdfPageDrawing::draw(int index, void* cairo) const {
  PopplerPage* page = poppler_document_get_page(document_->document, index);
  if (page == nullptr) return;
  poppler_page_render(page, static_cast<cairo_t*>(cairo));
  g_object_unref(page);
}

}  // namespace quorvel::platform
