#include "report/RendererTestSupport.h"

#include "platform/Process.h"

#include <cstdlib>

namespace quorvel::report::test_support {

StreamRenderLines::StreamRenderLines(bool selfTestStatus) : selfTestStatus_(selfTestStatus) { setRenderObserver(this); }
StreamRenderLines::~StreamRenderLines() { setRenderObserver(nullptr); }

void StreamRenderLines::line(RenderLine kind, std::string_view text) {
  if (kind == RenderLine::selfTestStatus && !selfTestStatus_) return;
  platform::writeStatusLine(kind == RenderLine::diagnostic ? platform::Stream::error : platform::Stream::output, text);
}

const std::string& shippedCairoBytes() {
  static const std::string bytes = test::readText(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf");
  return bytes;
}

NativeReportPDF::ReportFonts shippedFonts(std::optional<std::filesystem::path> resourceFolder) {
  return {platform::EmbeddedFont::fromBytes(shippedCairoBytes()), std::move(resourceFolder)};
}

OnePagePdf::OnePagePdf(const std::string& name, double width, double height)
    : file_(dir_ / name), surface_(std::make_unique<platform::PdfSurface>(file_, width, height)) {}

const std::filesystem::path& OnePagePdf::finish() {
  if (!finished_) {
    finished_ = true;
    surface_->finish();
  }
  return file_;
}

void OnePagePdf::keepSample(const std::string& name) {
  const char* folder = std::getenv("QUORVEL_TEST_SAMPLES");
  if (folder == nullptr || *folder == '\0') return;
  raster(3).writePng(std::filesystem::path(folder) / (name + ".png"));
  std::filesystem::copy_file(finish(), std::filesystem::path(folder) / (name + ".pdf"),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace quorvel::report::test_support
