#pragma once

// Helpers shared by the renderer controls of the PDF self-test: the refusal probe, the pixel rule, test
// PDFs and a case-sensitive document search.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/PdfSurface.h"
#include "report/NativePDFError.h"

namespace quorvel::selftest {

// The folder the PDF self-test and its controls make their work folders in, created when missing and never
// removed: "org.vorn.moltrevian.quorvel.pdf-check" in the user's caches folder (the temporary folder when
// the user has none). Only the path; nothing is created.
std::filesystem::path pdfCheckFolder();

// Calls a renderer text operation that must refuse its text: passes when it throws
// NativePDFError::unreadableTableText; any other error goes on unchanged; a normal return throws
// NativePDFError::invalidOutput. So the probe fails whenever the refusal it expects does not happen.
template <typename Call>
void expectRefusal(Call&& call) {
  try {
    call();
  } catch (const report::NativePDFError& error) {
    if (error.kind() == report::NativePDFError::Case::unreadableTableText) return;
    throw;
  }
  throw report::NativePDFError::invalidOutput();
}

// Reports an expected refusal without throwing: true when refused, false when the call returned normally;
// any other error goes on unchanged.
template <typename Call>
bool wasRefused(Call&& call) {
  try {
    call();
  } catch (const report::NativePDFError& error) {
    if (error.kind() == report::NativePDFError::Case::unreadableTableText) return true;
    throw;
  }
  return false;
}

// A pixel of a PageRaster (blue, green, red, alpha in memory) is dark when each of its blue, green and red
// bytes is at most 204; alpha is not looked at.
inline bool isDarkPixel(const std::uint8_t* pixel) { return pixel[0] <= 204 && pixel[1] <= 204 && pixel[2] <= 204; }

// The pixel at a column and row (rows from the top) of the bitmap's bytes.
inline const std::uint8_t* pixelAt(const platform::PageRaster& bitmap, int column, int row) {
  return bitmap.bytes().data() + static_cast<std::size_t>(row) * bitmap.bytesPerRow() +
         static_cast<std::size_t>(column) * 4;
}

// Dark pixels in columns [left, right) and rows [top, bottom), both clamped to the bitmap.
int countDarkPixels(const platform::PageRaster& bitmap, int left, int right, int top, int bottom);

// A one-page test PDF with the media box (0, 0, width, height). Throws NativePDFError::invalidOutput when
// the file cannot be started.
std::unique_ptr<platform::PdfSurface> startTestPdf(const std::filesystem::path& file, double width, double height);

// True when poppler's case-sensitive search finds the text on any page of the document.
bool documentFinds(const platform::PdfReader& document, std::string_view text);

}  // namespace quorvel::selftest
