#include "export/ExportTestSupport.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport::test {

namespace fs = std::filesystem;

void writePdf(const fs::path& file, const PdfSpec& spec) {
  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), spec.width, spec.height);
  cairo_t* cairo = cairo_create(surface);
  for (int page = 0; page < spec.pages; ++page) {
    double height = spec.height;
    if (page > 0 && spec.laterWidth > 0) {
      cairo_pdf_surface_set_size(surface, spec.laterWidth, spec.laterHeight);
      height = spec.laterHeight;
    }
    cairo_rectangle(cairo, 60, 60, 80, 80);
    cairo_fill(cairo);
    if (page == spec.pages - 1 && !spec.text.empty()) {
      cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cairo, 8);
      cairo_move_to(cairo, spec.textX, height - spec.textY);
      cairo_show_text(cairo, spec.text.c_str());
    }
    cairo_show_page(cairo);
  }
  cairo_destroy(cairo);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo could not write " + file.string());
}

fs::path fakeWorker() { return QUORVEL_FAKE_PDF_WORKER; }

FakeBundle makeFakeBundle(const fs::path& parent, const std::string& name) {
  FakeBundle bundle{parent / (name + ".app")};
  fs::create_directories(bundle.executable().parent_path());
  fs::create_directories(bundle.fonts());
  fs::copy_file(fakeWorker(), bundle.executable());
  const fs::path web = quorvel::test::builtWebFolder();
  fs::copy_file(web / "assets/fonts/Cairo-Variable.ttf", bundle.font());
  fs::copy_file(web / "assets/fonts/.cairo-pinned-source", bundle.marker());
  fs::copy_file(web / "assets/ministry-mark.png", bundle.logo());
  return bundle;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    hadValue_ = true;
    oldValue_ = old;
  }
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (hadValue_) ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  else ::unsetenv(name_.c_str());
}

}  // namespace quorvel::pdfexport::test
