/*
 * Supports renderer tests in three ways: it forwards observed render lines to the process streams,
 * supplies fonts built from the shipped font file, and manages a one-page PDF through drawing,
 * finishing and reading back. Every read of the PDF goes through finish(), so drawing must be
 * complete before the first reader, raster or sample is requested. Text read back can be
 * normalised here before it is compared.
 */
#include "report/RendererTestSupport.h"

#include "platform/Process.h"

#include <cstdlib>

namespace quorvel::report::test_support {

// Registration lasts exactly as long as the object. The destructor sets a null observer instead of
// restoring an earlier one, so these objects should not be nested.
StreamRenderLines::StreamRenderLines(bool selfTestStatus) : selfTestStatus_(selfTestStatus) { setRenderObserver(this); }
StreamRenderLines::~StreamRenderLines() { setRenderObserver(nullptr); }

void StreamRenderLines::line(RenderLine kind, std::string_view text) {
  if (kind == RenderLine::selfTestStatus && !selfTestStatus_) return;
  platform::writeStatusLine(kind == RenderLine::diagnostic ? platform::Stream::error : platform::Stream::output, text);
}

const std::string& shippedCairoBytes() {
  // The file is read on the first call only; later calls return the same string, so the reference
  // stays valid between tests.
  static const std::string bytes = test::readText(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf");
  return bytes;
}

NativeReportPDF::ReportFonts shippedFonts(std::optional<std::filesystem::path> resourceFolder) {
  return {platform::EmbeddedFont::fromBytes(shippedCairoBytes()), std::move(resourceFolder)};
}

std::string withoutSpacesOrMarks(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: 0xE2 would otherwise compare as a negative number.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (text[i] == ' ' || text[i] == '\n' || text[i] == '\f') continue;
    // The marks are E2 80 8E/8F, E2 80 AA-AE and E2 81 A6-A9 in UTF-8.
    if (i + 2 < text.size() && byte(0) == 0xE2 &&
        ((byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE))) ||
         (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9))) {
      // Together with the loop's own increment this skips all three bytes of the mark.
      i += 2;
      continue;
    }
    kept += text[i];
  }
  return kept;
}

OnePagePdf::OnePagePdf(const std::string& name, double width, double height)
    : file_(dir_ / name), surface_(std::make_unique<platform::PdfSurface>(file_, width, height)) {}

const std::filesystem::path& OnePagePdf::finish() {
  if (!finished_) {
    // Set before the surface is finished, so later calls only return the path.
    finished_ = true;
    surface_->finish();
  }
  return file_;
}

void OnePagePdf::keepSample(const std::string& name) {
  const char* folder = std::getenv("QUORVEL_TEST_SAMPLES");
  if (folder == nullptr || *folder == '\0') return;
  // raster() already finishes the PDF, so the copy below takes a completed file.
  raster(3).writePng(std::filesystem::path(folder) / (name + ".png"));
  std::filesystem::copy_file(finish(), std::filesystem::path(folder) / (name + ".pdf"),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace quorvel::report::test_support
