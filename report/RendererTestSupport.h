#pragma once

// Shared fixtures of the renderer tests: fonts over the shipped Cairo font, and one-page PDFs
// drawn for real and read back with poppler.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/PdfSurface.h"
#include "report/RenderObserver.h"
#include "report/ReportFonts.h"
#include "tests/support/TestSupport.h"

namespace quorvel::report::test_support {

// For one scope, the renderer's lines go to this process's standard streams as in the command-line modes:
// status lines to standard output, diagnostics to standard error, the self-test markers (to standard
// output) only when asked for.
class StreamRenderLines final : public RenderObserver {
 public:
  explicit StreamRenderLines(bool selfTestStatus = false);
  ~StreamRenderLines() override;
  StreamRenderLines(const StreamRenderLines&) = delete;
  StreamRenderLines& operator=(const StreamRenderLines&) = delete;
  void line(RenderLine kind, std::string_view text) override;

 private:
  bool selfTestStatus_;
};

// The bytes of the Cairo font the bundle ships.
const std::string& shippedCairoBytes();
// Fresh fonts over the shipped font (nothing cached yet). The face-mode file is looked for in the resource
// folder when one is given; without one the face mode is the variable one.
NativeReportPDF::ReportFonts shippedFonts(std::optional<std::filesystem::path> resourceFolder = std::nullopt);

// Text read back from a page without its spaces, line breaks and form feeds, and without the direction
// marks that the text layer puts around right-to-left lines (U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), for comparing with what was drawn.
std::string withoutSpacesOrMarks(std::string_view text);

// A one-page PDF (A4 portrait unless a size in points is given) in a temporary folder: draw into
// context(), then finish() and read it back.
class OnePagePdf {
 public:
  explicit OnePagePdf(const std::string& name = "page.pdf", double width = platform::kA4Width,
                      double height = platform::kA4Height);
  platform::DrawingContext& context() { return surface_->context(); }
  // Finishes the file (once) and returns its path.
  const std::filesystem::path& finish();
  platform::PdfReader reader() { return platform::PdfReader(finish()); }
  platform::PageRaster raster(double pixelsPerPoint = 4) { return platform::PageRaster(finish(), 0, pixelsPerPoint); }
  // Keeps a PNG of the page in $QUORVEL_TEST_SAMPLES (when set) for looking at it.
  void keepSample(const std::string& name);

 private:
  test::TempDir dir_;
  std::filesystem::path file_;
  std::unique_ptr<platform::PdfSurface> surface_;
  bool finished_ = false;
};

}  // namespace quorvel::report::test_support
