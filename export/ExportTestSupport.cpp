/*
 * Makes real files for the export tests: PDFs of a chosen shape and a bundle-shaped folder around
 * the fake worker; it also sets environment variables for one scope. The font, marker and logo
 * come from the built web folder, so that folder must exist before the PDF and bundle helpers are
 * used.
 */
#include "export/ExportTestSupport.h"

#include <cstdlib>
#include <memory>

#include "platform/FontFace.h"
#include "platform/PdfSurface.h"
#include "platform/TextLine.h"
#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport::test {

namespace fs = std::filesystem;

void writePdf(const fs::path& file, const PdfShape& shape) {
  // The text is set in the shipped Cairo font through the application's own text layer, so that no
  // fontconfig or system font is involved.
  static const std::shared_ptr<platform::EmbeddedFont> font = platform::EmbeddedFont::fromBytes(
      quorvel::test::readText(quorvel::test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"));
  platform::PdfSurface surface(file, shape.width, shape.height);
  for (int page = 0; page < shape.pages; ++page) {
    if (page > 0) {
      // The width alone decides: a laterHeight given without a laterWidth is ignored.
      const bool later = shape.laterWidth > 0;
      surface.nextPage(later ? shape.laterWidth : shape.width, later ? shape.laterHeight : shape.height);
    }
    // Something on every page: cairo drops a last page on which nothing was drawn.
    surface.context().fillRect(platform::Rect{60, 60, 80, 80}, platform::Rgba{0, 0, 0, 1});
    if (page == shape.pages - 1 && !shape.text.empty()) {
      const auto line = platform::TextLine::layout(shape.text, platform::TextFont{font->weightedFace(400), 8},
                                                   platform::BaseDirection::natural);
      surface.context().drawTextLine(line, platform::Point{shape.textX, shape.textY});
    }
  }
  surface.finish();
}

fs::path fakeWorker() { return QUORVEL_FAKE_PDF_WORKER; }

FakeBundle makeFakeBundle(const fs::path& parent, const std::string& name) {
  FakeBundle bundle{parent / (name + ".app")};
  fs::create_directories(bundle.executable().parent_path());
  fs::create_directories(bundle.fonts());
  // copy_file throws when the target exists, so one parent cannot take two bundles of the same
  // name. The logo's folder needs no call of its own, being the parent of fonts().
  fs::copy_file(fakeWorker(), bundle.executable());
  const fs::path web = quorvel::test::builtWebFolder();
  fs::copy_file(web / "assets/fonts/Cairo-Variable.ttf", bundle.font());
  fs::copy_file(web / "assets/fonts/.cairo-pinned-source", bundle.marker());
  fs::copy_file(web / "assets/ministry-mark.png", bundle.logo());
  return bundle;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
  // The old value is copied before setenv runs, which may invalidate the pointer that getenv
  // returned.
  if (const char* old = std::getenv(name_.c_str())) {
    hadValue_ = true;
    oldValue_ = old;
  }
  ::setenv(name_.c_str(), value.c_str(), 1);
}

// A variable that was unset before is removed, not left empty. Nested scopes on one name restore
// it correctly only when they end in reverse order.
ScopedEnvironment::~ScopedEnvironment() {
  if (hadValue_)
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace quorvel::pdfexport::test
