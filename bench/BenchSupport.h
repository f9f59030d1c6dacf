#pragma once

// What the drawing benchmarks share: the shipped Cairo font as the renderer's font, and a scratch PDF to
// draw into.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FileIO.h"
#include "platform/PdfSurface.h"
#include "report/ReportFonts.h"

namespace quorvel::bench {

// Fonts over the bundle's font, made once and kept warm for every benchmark of the program, as a render
// keeps its fonts for all its pages.
inline report::NativeReportPDF::ReportFonts& shippedFonts() {
  static report::NativeReportPDF::ReportFonts fonts(
      platform::EmbeddedFont::fromBytes(platform::readFile(std::filesystem::path(QUORVEL_TEST_BUNDLE) /
                                                           "Contents/Resources/web/assets/fonts/Cairo-Variable.ttf")),
      std::nullopt);
  return fonts;
}

// A PDF on a scratch file that starts a new page every `drawingsPerPage` drawings, so memory stays flat;
// the file is removed when the object goes.
class ScratchPdf {
 public:
  ScratchPdf(const std::string& name, long drawingsPerPage)
      : file_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".pdf")),
        surface_(file_),
        drawingsPerPage_(drawingsPerPage) {}
  ~ScratchPdf() {
    try {
      surface_.finish();
    } catch (const std::exception&) {
      // A benchmark's scratch output: nothing to keep.
    }
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
  ScratchPdf(const ScratchPdf&) = delete;
  ScratchPdf& operator=(const ScratchPdf&) = delete;

  platform::DrawingContext& context() {
    if (++drawings_ % drawingsPerPage_ == 0) surface_.nextPage(platform::kA4Width, platform::kA4Height);
    return surface_.context();
  }

 private:
  std::filesystem::path file_;
  platform::PdfSurface surface_;
  long drawingsPerPage_;
  long drawings_ = 0;
};

}  // namespace quorvel::bench
