/*
 * Implements the shared helpers of the renderer controls: the work folder path, dark pixel
 * counting, starting a test PDF and searching a document.
 */
#include "selftest/ControlSupport.h"

#include <algorithm>
#include <system_error>

#include "platform/WorkFolder.h"
#include "platform/FileIO.h"
#include "platform/UserFolders.h"

namespace quorvel::selftest {

std::filesystem::path pdfCheckFolder() {
  // Without a caches folder the temporary directory takes its place.
  const std::filesystem::path base = platform::userCachesFolder().value_or(platform::temporaryDirectory());
  return base / "org.vorn.moltrevian.quorvel.pdf-check";
}

int countDarkPixels(const platform::PageRaster& bitmap, int left, int right, int top, int bottom) {
  // Clamping keeps pixelAt inside the bitmap's bytes; an area wholly outside leaves an empty range
  // and counts 0.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.width());
  bottom = std::min(bottom, bitmap.height());
  int count = 0;
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      if (isDarkPixel(pixelAt(bitmap, column, row))) ++count;
    }
  }
  return count;
}

std::unique_ptr<platform::PdfSurface> startTestPdf(const std::filesystem::path& file, double width, double height) {
  try {
    return std::make_unique<platform::PdfSurface>(file, width, height);
  } catch (const std::system_error&) {
    // File errors and drawing errors become one renderer error, so callers handle a single type.
    throw report::NativePDFError::invalidOutput();
  } catch (const platform::DrawingError&) {
    throw report::NativePDFError::invalidOutput();
  }
}

bool documentFinds(const platform::PdfReader& document, std::string_view text) {
  // Stops at the first page with a match; a document without pages gives false.
  for (int page = 0; page < document.pageCount(); ++page) {
    if (document.find(page, text)) return true;
  }
  return false;
}

}  // namespace quorvel::selftest
