#include "platform/PdfReader.h"

#include <cairo.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

struct PdfReader::Document {
  std::unique_ptr<poppler::document> document;
  std::unique_ptr<poppler::page> page(int index) const {
    std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) throw PdfReadError("no page " + std::to_string(index));
    return page;
  }
};

namespace {

// poppler reports damaged files on standard error by default; the callers turn a failure into their own
// error, and standard error of the PDF worker carries status lines that must not be mixed with poppler's.
void silencePoppler() {
  static const bool silenced = [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return true;
  }();
  (void)silenced;
}

std::string toUtf8(const poppler::ustring& text) {
  const poppler::byte_array bytes = text.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

poppler::ustring fromUtf8(std::string_view text) {
  return poppler::ustring::from_utf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

PdfReader::PdfReader(const std::filesystem::path& file) : document_(std::make_unique<Document>()) {
  silencePoppler();
  document_->document.reset(poppler::document::load_from_file(file.string()));
  if (!document_->document || document_->document->is_locked()) throw PdfReadError("cannot open " + file.string());
}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const { return document_->document->pages(); }

Rect PdfReader::mediaBox(int page) const {
  const poppler::rectf box = document_->page(page)->page_rect(poppler::media_box);
  return {box.x(), box.y(), box.width(), box.height()};
}

std::string PdfReader::pageText(int page) const {
  return toUtf8(document_->page(page)->text(poppler::rectf(), poppler::page::physical_layout));
}

std::string PdfReader::textIn(int page, const Rect& area) const {
  const auto p = document_->page(page);
  const double height = p->page_rect(poppler::media_box).height();
  // poppler's text coordinates run from the top of the page down.
  const poppler::rectf rect(area.x, height - area.maxY(), area.width, area.height);
  return toUtf8(p->text(rect, poppler::page::physical_layout));
}

bool PdfReader::contains(int page, std::string_view text) const {
  return pageText(page).find(text) != std::string::npos;
}

std::optional<Rect> PdfReader::find(int page, std::string_view text) const {
  const auto p = document_->page(page);
  poppler::rectf found;
  if (!p->search(fromUtf8(text), found, poppler::page::search_from_top, poppler::case_sensitive)) return std::nullopt;
  const double height = p->page_rect(poppler::media_box).height();
  return Rect{found.x(), height - found.bottom(), found.width(), found.height()};
}

std::vector<PdfReader::Word> PdfReader::words(int page) const {
  const auto p = document_->page(page);
  const double height = p->page_rect(poppler::media_box).height();
  std::vector<Word> words;
  for (const poppler::text_box& box : p->text_list(poppler::page::text_list_include_font)) {
    const poppler::rectf r = box.bbox();
    words.push_back({toUtf8(box.text()), Rect{r.x(), height - r.bottom(), r.width(), r.height()},
                     box.get_font_size(), box.get_font_name()});
  }
  return words;
}

PageRaster::PageRaster(const std::filesystem::path& file, int page, double pixelsPerPoint) : scale_(pixelsPerPoint) {
  silencePoppler();
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("bad path " + file.string());
  }
  PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (document == nullptr) {
    g_clear_error(&error);
    throw PdfReadError("cannot open " + file.string());
  }
  PopplerPage* popplerPage = poppler_document_get_page(document, page);
  if (popplerPage == nullptr) {
    g_object_unref(document);
    throw PdfReadError("no page " + std::to_string(page));
  }
  double width = 0, height = 0;
  poppler_page_get_size(popplerPage, &width, &height);
  pageHeight_ = height;
  width_ = static_cast<int>(std::ceil(width * scale_));
  height_ = static_cast<int>(std::ceil(height * scale_));
  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
  const CairoContextPtr cairo(cairo_create(surface.get()));
  cairo_set_source_rgb(cairo.get(), 1, 1, 1);
  cairo_paint(cairo.get());
  cairo_scale(cairo.get(), scale_, scale_);
  poppler_page_render(popplerPage, cairo.get());
  cairo_surface_flush(surface.get());
  g_object_unref(popplerPage);
  g_object_unref(document);
  stride_ = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  data_.assign(data, data + static_cast<size_t>(stride_) * height_);
}

PageRaster::Pixel PageRaster::pixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  uint32_t value;
  std::memcpy(&value, data_.data() + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4, 4);
  return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

PageRaster::Pixel PageRaster::at(Point point) const {
  return pixel(static_cast<int>(std::floor(point.x * scale_)),
               static_cast<int>(std::floor((pageHeight_ - point.y) * scale_)));
}

PageRaster::PixelRange PageRaster::pixelsOf(const Rect& area) const {
  return {std::max(0, static_cast<int>(std::floor(area.minX() * scale_))),
          std::min(width_, static_cast<int>(std::ceil(area.maxX() * scale_))),
          std::max(0, static_cast<int>(std::floor((pageHeight_ - area.maxY()) * scale_))),
          std::min(height_, static_cast<int>(std::ceil((pageHeight_ - area.minY()) * scale_)))};
}

std::optional<Rect> PageRaster::inkedBounds(const Rect& area, int threshold) const {
  const auto [left, right, top, bottom] = pixelsOf(area);
  int minX = right, maxX = left - 1, minY = bottom, maxY = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Pixel p = pixel(x, y);
      if (p.red > threshold || p.green > threshold || p.blue > threshold) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < minX) return std::nullopt;
  return Rect{minX / scale_, pageHeight_ - (maxY + 1) / scale_, (maxX + 1 - minX) / scale_, (maxY + 1 - minY) / scale_};
}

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
  std::vector<unsigned char> copy = data_;
  const CairoSurfacePtr surface(
      cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32, width_, height_, stride_));
  cairo_surface_write_to_png(surface.get(), file.c_str());
}

}  // namespace quorvel::platform
