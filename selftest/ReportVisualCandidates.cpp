/*
 * Turns a PDF's pages into PNG files and hashed records, and turns such records into a JSON
 * manifest. pages() checks the id, opens the PDF, makes the folder and then takes one page at a
 * time through drawPage() and writeCandidate(). Its caller passes the records on to manifest(),
 * which looks at neither the PDF nor the PNG files. The two share no state beyond the records and
 * the folder, which manifest() does not create itself.
 */
#include "selftest/ReportVisualCandidates.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/Bitmap.h"
#include "platform/Digest.h"
#include "platform/DrawingContext.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/PdfDrawingDocument.h"
#include "platform/Process.h"
#include "platform/SystemName.h"
#include "platform/WorkFolder.h"
#include "report/NativePDFError.h"

namespace quorvel::selftest::ReportVisualCandidates {

namespace fs = std::filesystem;
using report::NativePDFError;

namespace {

// scopeFor() spells this scale out as the text "-2x", so the two have to change together.
constexpr double kScale = 2;
constexpr int kLargestSide = 3999;  // pixels; keeps one bitmap below 4000 × 4000
constexpr std::size_t kLongestId = 80;

// The page drawn at kScale over opaque white; the bitmap's sides are checked before it is made.
std::unique_ptr<platform::Bitmap> drawPage(const platform::PdfDrawingDocument& document, int page) {
  const std::optional<platform::PdfDrawingDocument::Size> size = document.pageSize(page);
  if (!size) throw NativePDFError::invalidOutput();
  const int width = bitmapSide(size->width);
  const int height = bitmapSide(size->height);
  // A side of 0.2 points rounds to 0 pixels and is refused here, as is the 4000 that bitmapSide()
  // returns for a side it cannot represent.
  if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide) throw NativePDFError::invalidOutput();
  try {
    auto bitmap = std::make_unique<platform::Bitmap>(width, height);
    // A PDF page paints no background of its own, so the white has to be laid down before the page
    // is drawn over it.
    bitmap->context().fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)}, {1, 1, 1, 1});
    document.drawPage(page, kScale, *bitmap);
    return bitmap;
  } catch (const platform::BitmapError&) {
    throw NativePDFError::invalidOutput();
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::invalidOutput();
  } catch (const platform::DrawingError&) {
    throw NativePDFError::invalidOutput();
  }
}

PageRecord writeCandidate(const platform::Bitmap& bitmap, std::string_view id, int pageNumber, const fs::path& folder) {
  PageRecord record;
  // The id has passed isCandidateId(), so it holds no slash or dot and the file name stays
  // directly inside the folder.
  record.id = std::string(id) + ":" + std::to_string(pageNumber);
  record.file = std::string(id) + "-page-" + std::to_string(pageNumber) + ".png";
  record.width = bitmap.width();
  record.height = bitmap.height();
  try {
    // Taken from the bitmap and not from the PNG, so this digest does not depend on how the PNG is
    // compressed.
    record.pixelSHA256 = platform::sha256Hex(bitmap.pixelBytes());
    bitmap.writePng(folder / record.file);
  } catch (const platform::BitmapError&) {
    throw NativePDFError::invalidOutput();
  }
  // Read outside the try block: a failure to read the file back keeps its own error type.
  record.pngSHA256 = platform::sha256Hex(platform::readFile(folder / record.file));
  return record;
}

nlohmann::json toJson(const PageRecord& record) {
  // nlohmann::json makes an object of a braced list when every element is a pair that begins with
  // a string.
  return {{"id", record.id},
          {"file", record.file},
          {"width", record.width},
          {"height", record.height},
          {"pixelSHA256", record.pixelSHA256},
          {"pngSHA256", record.pngSHA256}};
}

}  // namespace

bool isCandidateId(std::string_view id) {
  // The length is counted in bytes.
  if (id.empty() || id.size() > kLongestId) return false;
  for (const char c : id) {
    // Plain ranges do not depend on the locale, and the bytes of a non-ASCII letter fall outside
    // them whether char is signed or not.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

int bitmapSide(double points) {
  const double pixels = std::round(points * kScale);  // halves away from zero
  // Written as a negated range so that NaN, which fails both comparisons, lands here too. The test
  // must precede the cast, since converting a double outside int's range is undefined. Negative
  // and huge sides all come back as 4000, one above the largest side drawPage() accepts.
  if (!(pixels >= 0 && pixels <= kLargestSide + 1)) return kLargestSide + 1;
  return static_cast<int>(pixels);
}

std::vector<PageRecord> pages(const fs::path& pdf, std::string_view id, const fs::path& folder) {
  if (!isCandidateId(id)) throw NativePDFError::invalidOutput();
  // The optional lets the constructor run inside the try block while the document outlives it.
  std::optional<platform::PdfDrawingDocument> document;
  try {
    document.emplace(pdf);
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::invalidOutput();
  }
  // Made only once the PDF is open, so a refused id or PDF leaves no folder behind.
  platform::createDirectories(folder, 0700);

  std::vector<PageRecord> records;
  const int count = document->pageCount();
  // The document counts pages from 0, the records from 1. A PDF without pages gives an empty list.
  for (int page = 0; page < count; ++page) {
    // One bitmap and one copy of its pixels exist at a time.
    const std::unique_ptr<platform::Bitmap> bitmap = drawPage(*document, page);
    records.push_back(writeCandidate(*bitmap, id, page + 1, folder));
  }
  return records;
}

std::string scopeFor(std::string_view machine, std::string_view release) {
  std::string numbers[3] = {"0", "0", "0"};
  std::size_t at = 0;
  for (std::string& number : numbers) {
    const std::size_t start = at;
    while (at < release.size() && release[at] >= '0' && release[at] <= '9') ++at;
    // No digit at this place, as after the dot in "6.", ends the scan; this number and those after
    // it stay "0".
    if (at == start) break;
    const std::string_view digits = release.substr(start, at - start);
    // Drops leading zeros but keeps the last digit: "08" gives "8", "000" gives "0", because
    // find_first_not_of() then returns npos and min() picks the last index. The number stays text,
    // so a long one cannot overflow.
    number = std::string(digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1)));
    if (at >= release.size() || release[at] != '.') break;
    ++at;
  }
  return std::string(machine) + "-linux-" + numbers[0] + "." + numbers[1] + "." + numbers[2] + "-2x";
}

std::string scope() {
  const platform::SystemName name = platform::systemName();
  return scopeFor(name.machine, name.release);
}

void manifest(const std::vector<PageRecord>& records, const fs::path& font, const fs::path& folder) {
  const std::string systemScope = scope();
  fs::path executable;
  try {
    executable = platform::executablePath();
  } catch (const std::system_error&) {
    throw NativePDFError::invalidOutput();
  }
  // Both files are read before anything is written, so a read error leaves an earlier manifest as
  // it was.
  const std::string fontDigest = platform::sha256Hex(platform::readFile(font));
  const std::string appDigest = platform::sha256Hex(platform::readFile(executable));

  // Begun as an explicit array so that an empty record list is written as [] and not as null.
  nlohmann::json pageList = nlohmann::json::array();
  for (const PageRecord& record : records) pageList.push_back(toJson(record));
  const nlohmann::json document = {{"schema", "quorvel-visual-candidates-v1"},
                                   {"syntheticOnly", true},
                                   {"scope", systemScope},
                                   {"fontSHA256", fontDigest},
                                   {"appSHA256", appDigest},
                                   {"pages", std::move(pageList)}};
  // nlohmann::json keeps object keys sorted; the texts here are valid UTF-8, so dump() cannot fail.
  platform::writeFileAtomically(folder / "visual-manifest.json", document.dump(2) + "\n", 0666);
  // Printed last, so the line appears only after the manifest has been written.
  platform::writeStatusLine(platform::Stream::output,
                            "PDF_VISUAL_CANDIDATES_OK pages=" + std::to_string(records.size()));
}

}  // namespace quorvel::selftest::ReportVisualCandidates
