/*
 * Proves that card labels drawn into a PDF can be both read as text and seen as pixels. It first
 * runs refusal probes and draws sample tables, paints the page white, and puts a row of labels on
 * top. Once the surface is finished, the summary card control runs in the same folder, and then
 * the page is opened again for a text check and a raster check. A failed check throws, and the
 * temporary folder is removed when the control ends.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "platform/UnicodeNormalization.h"
#include "platform/WorkFolder.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/TableCellText.h"
#include "report/TableDrawing.h"
#include "selftest/ControlSupport.h"
#include "selftest/RendererControls.h"

namespace quorvel::selftest {

namespace fs = std::filesystem;
namespace pdf = report::NativeReportPDF;
using platform::Rect;
using platform::Stream;
using report::NativePDFError;

namespace {

constexpr double kPageWidth = 596;
constexpr double kPageHeight = 84;
// Latin letters and digits that occur in no other text of this page, so finding them proves that
// the last label itself came through.
constexpr const char* kMarker = "QA2026";

fs::path makeControlFolder() {
  // The new UUID keeps runs apart, so one run's cleanup cannot remove another's files.
  const fs::path folder = pdfCheckFolder() / ("CardRaster-" + platform::newUuidString());
  fs::create_directories(folder);  // throws std::filesystem::filesystem_error, a std::system_error
  return folder;
}

void drawTablesAndCells(platform::DrawingContext& context, pdf::ReportFonts& fonts) {
  // Text that cannot be shown whole must be refused, never clipped.
  expectRefusal([&] { pdf::tableText(context, fonts, std::string(80, 'W'), Rect{0, 0, 18, 14}, 7.25); });
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word ";
  // Unlike the unbroken run of W above, these words can wrap, but one 7.25-point line at a pitch
  // of 1.38 is already 10.005 points high, so twenty words cannot fit a box of 10.
  expectRefusal([&] { pdf::tableText(context, fonts, words, Rect{0, 0, 30, 10}, 7.25); });

  pdf::drawTable(
      context, fonts, {"م", "الموظفـ/ـة", "01", "02", "03", "04", "05", "06", "07", "08", "الغياب", "للمراجعة"},
      {{"1", "سجل اختبار غير حقيقي", "ح", "غ", "ب", "إ", "ر", "ع", "؟", "ح", "1", "1"}}, 0, 80, kPageWidth, 10);
  // The returned heights are not needed: a cell that cannot be set throws, and the status lines
  // below are then never written.
  pdf::tableText(context, fonts, "إجازة اليوم الوطني", Rect{0, 0, 140, 11.4}, 7.25);
  pdf::tableText(context, fonts, "التأخير (س:د)", Rect{0, 0, 40, 26.6}, 8.4, true);
  pdf::drawTable(
      context, fonts, {"تاريخ الاعتماد", "ملف المصدر", "إضافة", "تحديث", "مكرر", "تعارض", "غير صالح", "غير مطابق"},
      {{"28/10/2026", "بيانات كورفل التدريبية.xlsx", "550", "25", "6", "1", "0", "0"}}, 0, 80, kPageWidth, 10);

  platform::writeStatusLine(Stream::output, "PDF_IMPORT_AUDIT_COLUMNS_OK");
  platform::writeStatusLine(Stream::output, "PDF_COMPACT_ARABIC_CELL_OK");
  platform::writeStatusLine(Stream::output, "PDF_ABSENCE_REVIEW_LAYOUT_OK");
  platform::writeStatusLine(Stream::output, "PDF_NO_SILENT_TABLE_CLIP_GUARD_OK");
}

const std::vector<std::string> kLabels = {"الغياب", "12", "الانضباط", "00:13", kMarker};

// Labels are 100 points wide at a pitch of 116, leaving gaps of 16. The fifth starts at 4 × 116 +
// 8 = 472 and ends at 572, inside the 596-point page. The raster check repeats this formula in
// whole pixels, so the two must change together.
double labelX(int index) { return index * 116.0 + 8; }

bool isArabicLetter(char32_t scalar) {
  return (scalar >= 0x0621 && scalar <= 0x064A) || (scalar >= 0x066E && scalar <= 0x06D3);
}

void checkText(const fs::path& file) {
  std::unique_ptr<platform::PdfReader> document;
  try {
    document = std::make_unique<platform::PdfReader>(file);
    // A document with any other page count is dropped and reported as unreadable, like one that
    // fails to open.
    if (document->pageCount() != 1) document.reset();
  } catch (const platform::PdfReadError&) {
    document.reset();
  }
  if (!document) {
    platform::writeStatusLine(Stream::output,
                              "PDF_TEXT_SELECTABILITY_FAILED: sample=synthetic-card document=unreadable");
    throw NativePDFError::missingSelectableText();
  }

  // NFKC turns Arabic presentation forms into their base letters. The ranges in isArabicLetter
  // leave those forms out, so without this step shaped text could count as having no Arabic
  // letters.
  const std::string text = platform::normalizedNFKC(document->pageText(0));
  const std::vector<char32_t> scalars = platform::unicodeScalars(text);
  int arabicLetters = 0;
  for (const char32_t scalar : scalars) {
    if (isArabicLetter(scalar)) ++arabicLetters;
  }
  // The characters the reader places on the page: those of its words, without the spaces and line ends
  // that a text extraction adds between them.
  std::size_t characters = 0;
  for (const platform::PdfReader::Word& word : document->words(0))
    characters += platform::unicodeScalars(word.text).size();
  const bool extracted = text.find(kMarker) != std::string::npos;
  const bool searchable = documentFinds(*document, kMarker);
  // The marker must be found both in the extracted text and by the reader's own search; the counts
  // alone would accept text with wrong characters.
  if (characters > 11 && arabicLetters >= 6 && extracted && searchable) return;

  // Lists at most the first 48 code points in hexadecimal, so a wrong character mapping shows in
  // the log even where the text itself would not print.
  std::string preview;
  for (std::size_t i = 0; i < scalars.size() && i < 48; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(scalars[i]));
    if (!preview.empty()) preview += ",";
    preview += hex;
  }
  platform::writeStatusLine(
      Stream::output, "PDF_TEXT_SELECTABILITY_FAILED: sample=synthetic-card characters=" + std::to_string(characters) +
                          " arabic_letters=" + std::to_string(arabicLetters) +
                          " marker_extracted=" + (extracted ? "true" : "false") +
                          " marker_searchable=" + (searchable ? "true" : "false") + " unicode_preview=" + preview);
  throw NativePDFError::missingSelectableText();
}

void checkRaster(const fs::path& file) {
  std::unique_ptr<platform::PageRaster> bitmap;
  try {
    bitmap = std::make_unique<platform::PageRaster>(file, 0, 1.0);
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::invalidOutput();
  }
  if (bitmap->documentPageCount() != 1) throw NativePDFError::invalidOutput();
  if (bitmap->bitsPerPixel() != 32 || bitmap->bytes().empty()) throw NativePDFError::invalidOutput();
  if (bitmap->bytesPerRow() < static_cast<std::size_t>(kPageWidth) * 4) throw NativePDFError::invalidOutput();
  // The label window below ends at row 60. Since countDarkPixels clamps to the bitmap, a shorter
  // page would quietly shrink the window instead of failing.
  if (bitmap->height() < 60 || bitmap->width() < static_cast<int>(kPageWidth)) throw NativePDFError::invalidOutput();
  // A bitmap that stayed black (or empty) would count every pixel as dark: the background must be white.
  const std::uint8_t* corner = pixelAt(*bitmap, 0, 0);
  if (corner[0] < 245 || corner[1] < 245 || corner[2] < 245) throw NativePDFError::invalidOutput();

  for (int i = 0; i < static_cast<int>(kLabels.size()); ++i) {
    const int left = i * 116 + 8;
    // The labels span y 28 to 56 on an 84-point page, which is also rows 28 to 56 from the top. At
    // one pixel per point the window 25 to 60 adds a small margin above and below.
    const int dark = countDarkPixels(*bitmap, left, left + 100, 25, 60);
    // More than 12 dark pixels are required, so a few stray ones do not pass for a drawn label.
    // The reported index counts from 1.
    if (dark <= 12) {
      platform::writeStatusLine(Stream::output, "CARD_TEXT_RASTER_FAILED: label_index=" + std::to_string(i + 1) +
                                                    ", dark_pixels=" + std::to_string(dark));
      throw NativePDFError::missingCardText();
    }
  }
}

}  // namespace

void verifyCardTextRaster(pdf::ReportFonts& fonts) {
  // The control folder goes, with everything the controls wrote into it, however the control ends.
  const platform::ScopedFolder folder(makeControlFolder());
  const fs::path page = folder.path() / "cairo-card-visibility.pdf";
  {
    const auto surface = startTestPdf(page, kPageWidth, kPageHeight);
    platform::DrawingContext& context = surface->context();
    drawTablesAndCells(context, fonts);
    // Must come after the tables and before the labels: it hides the tables' ink, which would
    // otherwise be counted as dark pixels in the label windows.
    context.fillRect(Rect{0, 0, kPageWidth, kPageHeight}, pdf::white.rgba());
    for (int i = 0; i < static_cast<int>(kLabels.size()); ++i) {
      pdf::text(context, fonts, kLabels[static_cast<std::size_t>(i)], Rect{labelX(i), 28, 100, 28}, 13.2, true,
                pdf::ink, pdf::TextAlignment::center, true);
    }
    try {
      // The file has to be finished before the checks below open it; a drawing error at this point
      // is reported as invalid output.
      surface->finish();
    } catch (const platform::DrawingError&) {
      throw NativePDFError::invalidOutput();
    }
  }
  verifySummaryVectorCards(fonts, folder.path());
  checkText(page);
  checkRaster(page);
}

}  // namespace quorvel::selftest
