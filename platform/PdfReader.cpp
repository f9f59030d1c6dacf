/*
 * Reads the page count, media boxes and text of a PDF through poppler-cpp, from a document that
 * the constructor loads once and keeps open. Each page query creates its page through
 * Document::page(), which throws for a page poppler cannot create, and drops it on return. The
 * media box height converts between poppler's y-down text positions and the y-up Rect.
 */
#include "platform/PdfReader.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>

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

std::string toUtf8(const poppler::ustring& text) {
  const poppler::byte_array bytes = text.to_utf8();
  // The byte array has no terminating zero, so the string is built from its range.
  return std::string(bytes.begin(), bytes.end());
}

poppler::ustring fromUtf8(std::string_view text) {
  return poppler::ustring::from_utf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

void silencePopplerDiagnostics() {
  // The initialiser of a static local runs once, even with several threads calling, so the handler
  // that discards messages is installed a single time.
  static const bool silenced = [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return true;
  }();
  (void)silenced;
}

PdfReader::PdfReader(const std::filesystem::path& file) : document_(std::make_unique<Document>()) {
  silencePopplerDiagnostics();
  document_->document.reset(poppler::document::load_from_file(file.string()));
  // An encrypted file that needs a password still yields a document object, only a locked one, so
  // a null check alone would let it through.
  if (!document_->document || document_->document->is_locked()) throw PdfReadError("cannot open " + file.string());
}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const { return document_->document->pages(); }

Rect PdfReader::mediaBox(int page) const {
  const poppler::rectf box = document_->page(page)->page_rect(poppler::media_box);
  return {box.x(), box.y(), box.width(), box.height()};
}

std::string PdfReader::pageText(int page) const {
  // An empty rectangle stands for the whole page in poppler.
  return toUtf8(document_->page(page)->text(poppler::rectf(), poppler::page::physical_layout));
}

std::string PdfReader::textIn(int page, const Rect& area) const {
  const auto p = document_->page(page);
  // On a page 800 high, an area with y 700 and height 50 has its upper edge at 750, so its
  // rectangle starts 800 − 750 = 50 from the top.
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
  // The lower edge has the larger y in poppler's space: a match ending 100 from the top of a page
  // 800 high gets y 700.
  return Rect{found.x(), height - found.bottom(), found.width(), found.height()};
}

std::vector<PdfReader::Word> PdfReader::words(int page) const {
  const auto p = document_->page(page);
  const double height = p->page_rect(poppler::media_box).height();
  std::vector<Word> words;
  // The font name and size read below are filled in only when the list is asked for with this
  // option.
  for (const poppler::text_box& box : p->text_list(poppler::page::text_list_include_font)) {
    const poppler::rectf r = box.bbox();
    words.push_back({toUtf8(box.text()), Rect{r.x(), height - r.bottom(), r.width(), r.height()}, box.get_font_size(),
                     box.get_font_name()});
  }
  return words;
}

}  // namespace quorvel::platform
