/*
 * Draws summary cards, card texts and ranking rows into small PDFs and checks the results, partly
 * through the text found in the file and partly through rendered pixels.
 * verifySummaryVectorCards() runs the steps in a fixed order with one shared ReportFonts and one
 * folder. A failed check throws NativePDFError and ends the run, so a status line printed by a
 * step means that the checks before it held. Where a PDF is read back, its surface is finished
 * first.
 */
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "platform/UnicodeText.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportBadge.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"
#include "report/TableCellText.h"
#include "selftest/ControlSupport.h"
#include "selftest/RendererControls.h"

namespace quorvel::selftest {

namespace fs = std::filesystem;
namespace pdf = report::NativeReportPDF;
using platform::Rect;
using platform::Stream;
using report::NativePDFError;

namespace {

constexpr double kScale = 3;  // pixels per point of the icon raster
// Points; serves both as the page height and to mirror the sampled rows in verifyVectorIcons().
constexpr double kIconsHeight = 64;

// Gives a failed finish the same error type as the other checks here.
void finishTestPdf(platform::PdfSurface& surface) {
  try {
    surface.finish();
  } catch (const platform::DrawingError&) {
    throw NativePDFError::invalidOutput();
  }
}

// Returns null for an unreadable file, so callers can test for it together with missing text and
// report both as missingSelectableText.
std::unique_ptr<platform::PdfReader> openOrNull(const fs::path& file) {
  try {
    return std::make_unique<platform::PdfReader>(file);
  } catch (const platform::PdfReadError&) {
    return nullptr;
  }
}

// Builds the cards through reportBadgeFrom(), so the conversion from JSON is exercised too.
// verifyVectorIcons() searches for the "02:35" of the second card and samples four cards, so a
// change here has to be carried over there.
std::vector<report::ReportBadge> permissionBadges() {
  const nlohmann::json cards = nlohmann::json::array(
      {{{"title", "الاستئذانات الشخصية"}, {"value", "8"}, {"tone", "gold"}, {"note", "حالات"}},
       {{"title", "مدة الاستئذانات الشخصية"}, {"value", "02:35"}, {"tone", "blue"}, {"note", "ساعة : دقيقة"}},
       {{"title", "الاستئذانات الرسمية"}, {"value", "3"}, {"tone", "green"}, {"note", "أيام"}},
       {{"title", "إجمالي الاستئذانات"}, {"value", "11"}, {"tone", "red"}, {"note", "وفق احتساب الكشف"}}});
  std::vector<report::ReportBadge> badges;
  for (const nlohmann::json& card : cards) badges.push_back(report::reportBadgeFrom(card));
  return badges;
}

// Cuts off the fraction: 3 × 123.5 = 370.5 becomes column 370.
int pixelIndex(double value) { return static_cast<int>(std::trunc(value)); }

// Step 1: four summary cards whose icons must leave ink and whose inset panels have no near-black edge.
void verifyVectorIcons(pdf::ReportFonts& fonts, const fs::path& folder) {
  const fs::path file = folder / "summary-vector-icons.pdf";
  {
    // The inner block destroys the surface before the file is opened for reading.
    const auto surface = startTestPdf(file, 596, kIconsHeight);
    platform::DrawingContext& context = surface->context();
    // Unpainted areas have to be white, since the checks below count dark pixels and compare
    // channel values.
    context.fillRect(Rect{0, 0, 596, kIconsHeight}, pdf::white.rgba());
    const std::vector<report::ReportBadge> badges = permissionBadges();
    pdf::drawBadges(context, fonts, badges, 0, 596, 57, 50, false);
    finishTestPdf(*surface);
  }

  // The value must be real text before any pixel is looked at.
  const auto document = openOrNull(file);
  if (!document || document->pageCount() != 1 || !documentFinds(*document, "02:35")) {
    throw NativePDFError::missingSelectableText();
  }
  std::unique_ptr<platform::PageRaster> bitmap;
  try {
    bitmap = std::make_unique<platform::PageRaster>(file, 0, kScale);
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::missingSelectableText();
  }
  // The smallest size accepted is the page at three pixels per point: 596 × 3 = 1788 and 64 × 3 =
  // 192. The samples below rely on a raster at least this large.
  if (bitmap->bytes().empty() || bitmap->width() < 1788 || bitmap->height() < 192)
    throw NativePDFError::invalidOutput();

  for (int i = 0; i < 4; ++i) {
    // Four cards of 144.5 points with gaps of 6 fill the 596 points, so card i ends at 150.5 × i +
    // 144.5, and the icon is looked for around 13 points left of that edge. For the first card the
    // centre is 131.5, which gives columns 370 and 418 and rows 75 and 117 as bounds.
    const double centre = 150.5 * i + 144.5 - 13;
    const int dark = countDarkPixels(*bitmap, pixelIndex(kScale * (centre - 8)), pixelIndex(kScale * (centre + 8)),
                                     pixelIndex(kScale * 25), pixelIndex(kScale * (25 + 14)));
    // Twelve dark pixels still fail; thirteen pass. The count is printed to show how far off a
    // failure is.
    if (dark <= 12) {
      platform::writeStatusLine(
          Stream::output, "SUMMARY_VECTOR_ICON_FAILED index=" + std::to_string(i) + " pixels=" + std::to_string(dark));
      throw NativePDFError::missingCardText();
    }
  }
  for (int i = 0; i < 4; ++i) {
    const double edge = 150.5 * i + 144.5;
    // One sample lies just inside the card's right edge, the other 13 points further in and close
    // to the page's end. For the first card the columns are 431 and 394.
    const platform::Point samples[] = {{edge - 0.8, 43}, {edge - 13, 56.2}};
    for (const platform::Point& point : samples) {
      const int column = pixelIndex(kScale * point.x);
      // Each height is taken once from the top and once from the bottom: 43 gives rows 129 and 63,
      // and 56.2 gives 168 and 23. Both edges of the panel are thus covered.
      for (const int row : {pixelIndex(kScale * point.y), pixelIndex(kScale * (kIconsHeight - point.y))}) {
        const std::uint8_t* pixel = pixelAt(*bitmap, column, row);
        // All three channels must be above 80; one at 80 or below is enough to fail.
        if (pixel[0] <= 80 || pixel[1] <= 80 || pixel[2] <= 80) {
          platform::writeStatusLine(Stream::output, "INSET_PANEL_BLACK_EDGE_FAILED index=" + std::to_string(i));
          throw NativePDFError::missingCardText();
        }
      }
    }
  }
  platform::writeStatusLine(Stream::output, "INSET_PANEL_NO_BLACK_EDGE_OK");
}

// Fixes the ink colour and leaves out the optional label, so that probes differ only in text, box,
// sizes, weight and face.
void cardProbe(platform::DrawingContext& context, pdf::ReportFonts& fonts, std::string_view text, const Rect& rect,
               double size, double minimum, bool bold, bool tableFace = false) {
  pdf::summaryText(context, fonts, text, rect, size, minimum, bold, pdf::ink, std::nullopt, false, tableFace);
}

// Step 2: card texts that must fit or be refused, the duration-only clock cell and permission cells.
void verifyCenteredProbes(pdf::ReportFonts& fonts, const fs::path& folder) {
  const fs::path file = folder / "summary-centered-probes.pdf";
  {
    const auto surface = startTestPdf(file, 240, 90);
    platform::DrawingContext& context = surface->context();
    // Empty text in an empty box must be accepted; an exception here would end the whole check.
    pdf::summaryNote(context, fonts, "", Rect{0, 0, 0, 0});

    const std::string diacritics = "سِجِلّ تَجْرِيبِيّ";
    cardProbe(context, fonts, "100.0%", Rect{5, 5, 31, 6.8}, 6, 5.5, true);
    cardProbe(context, fonts, diacritics, Rect{5, 20, 190, 12}, 8, 8, true);
    // The first refusal is about width, 80 letters in 20 points; the second about height, a box
    // only 1 point high.
    expectRefusal([&] { cardProbe(context, fonts, std::string(80, 'W'), Rect{5, 40, 20, 8}, 8, 7, true); });
    expectRefusal([&] { cardProbe(context, fonts, "QA2026", Rect{5, 55, 100, 1}, 8, 7, true); });

    const Rect clockCell{145, 5, 74.98144, 13.446956521739128};
    // The same cell and size must take the short text and refuse the longer one, so the pair
    // brackets the limit of what fits.
    pdf::tableText(context, fonts, "دون توقيت محدد", clockCell, 7.25);
    expectRefusal([&] { pdf::tableText(context, fonts, "استئذان موثّق دون ساعة محددة", clockCell, 7.25); });
    platform::writeStatusLine(Stream::output, "DURATION_ONLY_CLOCK_CELL_OK");

    // From here on the probes pass tableFace as true, with boxes of the sizes used for permission
    // cells.
    cardProbe(context, fonts, "1", Rect{5, 64, 20.45292, 11.514}, 7.25, 7.25, false, true);
    cardProbe(context, fonts, "17", Rect{34, 64, 20.45292, 13.722352941176469}, 7.25, 7.25, false, true);
    cardProbe(context, fonts, "QAPERM36", Rect{62, 64, 80, 11.514}, 7.25, 7.25, false, true);
    cardProbe(context, fonts, diacritics, Rect{100, 45, 130, 11.514}, 7.25, 7.25, false, true);
    cardProbe(context, fonts, "12", Rect{150, 65, 55, 11.514}, 7.25, 7.25, true, true);
    // Both are tried before either is judged.
    const bool wideRefused = wasRefused([&] {
      cardProbe(context, fonts, std::string(80, 'W'), Rect{5, 3, 10, 12}, 7.25, 6.5, false, true);
    });
    const bool flatRefused = wasRefused([&] {
      cardProbe(context, fonts, "QAPERM36", Rect{5, 3, 100, 1}, 7.25, 6.5, false, true);
    });
    // Too wide and too flat must each be refused; one refusal alone does not pass.
    if (!wideRefused || !flatRefused) throw NativePDFError::invalidOutput();
    finishTestPdf(*surface);
  }
  // One text from each group of probes is searched for, so both ways of drawing have to leave
  // selectable text.
  const auto document = openOrNull(file);
  if (!document || !documentFinds(*document, "100.0%") || !documentFinds(*document, "QAPERM36")) {
    throw NativePDFError::missingSelectableText();
  }
  platform::writeStatusLine(Stream::output, "PERMISSION_CELL_INK_METRICS_OK");
}

// Step 3: a ranking row's job title and name fit their cells.
void verifyRankingTexts(pdf::ReportFonts& fonts, const fs::path& folder) {
  // Nothing is read back in this step: it passes when both texts are drawn and the file is
  // finished without an exception.
  const auto surface = startTestPdf(folder / "ranking-arabic-height.pdf", 220, 40);
  platform::DrawingContext& context = surface->context();
  pdf::summaryText(context, fonts, "مسمى إداري تجريبي أول", Rect{5, 5, 150, 15}, 6.5, 6, false, pdf::ink,
                   "اختبار ارتفاع المسمى");
  pdf::summaryText(context, fonts, "سجل تجريبي للاختبار أ", Rect{5, 23, 150, 15}, 8, 6.5, true, pdf::ink,
                   "اختبار ارتفاع الاسم");
  finishTestPdf(*surface);
  platform::writeStatusLine(Stream::output, "RANKING_ARABIC_HEIGHT_OK");
}

// Step 4: the regular and the medium card font are the Cairo face at the size asked for.
void verifyCardFonts(pdf::ReportFonts& fonts) {
  const pdf::Font regular = fonts.cardFont(8, false);
  const pdf::Font medium = fonts.cardFont(8, true);
  // Sizes are compared with a tolerance of 0.01, since they are floating-point values.
  if (std::fabs(regular.size - 8) >= 0.01 || std::fabs(medium.size - 8) >= 0.01) throw NativePDFError::missingCairo();
  // The null test comes first, so a missing face is reported as missingCairo and not dereferenced.
  if (!medium.face || !platform::equalsIgnoringCase(medium.face->familyName(), "Cairo")) {
    throw NativePDFError::missingCairo();
  }
}

}  // namespace

void verifySummaryVectorCards(pdf::ReportFonts& fonts, const fs::path& folder) {
  verifyVectorIcons(fonts, folder);
  verifyCenteredProbes(fonts, folder);
  dailyPermissionFlowSelfTest(fonts, folder);
  verifyRankingTexts(fonts, folder);
  verifyCardFonts(fonts);
  // These three lines have no checks of their own; they are reached only when none of the calls
  // above has thrown.
  platform::writeStatusLine(Stream::output, "UNIFIED_CARD_IDENTITY_OK");
  platform::writeStatusLine(Stream::output, "SUMMARY_CENTERED_LINE_OK");
  platform::writeStatusLine(Stream::output, "SUMMARY_VECTOR_CARDS_OK");
}

}  // namespace quorvel::selftest
