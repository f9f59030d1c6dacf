/*
 * Sets single cells with tableText and checks the height it returns, the texts it refuses and
 * where the ink lands on the page. Limits that depend on the font are not written as constants: a
 * test lays out the same words through the fixture's line and width helpers and builds a cell just
 * inside or just outside the limit. Measuring calls and drawing calls share these cells, since
 * both modes must agree on refusals and heights. Drawn output is then read back, as words or as a
 * raster, from the page the fixture holds.
 */
#include <gtest/gtest.h>

#include "platform/TextLine.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/TableCellText.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::Rect;

class TableCellText : public ::testing::Test {
 protected:
  // The helpers below and the tableText calls use this same font set, so a width measured here is
  // the width the cell has to hold.
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  // The defaults, 7.25 and regular weight, match what most tests pass to tableText; measuring at
  // another size would move the limits they aim at.
  platform::TextLine line(const std::string& text, double size = 7.25, bool bold = false) {
    return platform::TextLine::layout(text, fonts_.font(size, bold), platform::BaseDirection::rightToLeft);
  }
  double width(const std::string& text, double size = 7.25) { return line(text, size).width(); }
  // A call that returns normally is recorded as a failure without ending the test. Another kind of
  // NativePDFError fails the comparison, and an exception of another type is not caught here.
  static void expectRefused(const std::function<void()>& call, const char* what) {
    try {
      call();
      ADD_FAILURE() << what << ": no refusal";
    } catch (const NativePDFError& error) {
      EXPECT_EQ(error.kind(), NativePDFError::Case::unreadableTableText) << what;
    }
  }
  // GoogleTest builds a new fixture for each test, so every test starts with its own page.
  test_support::OnePagePdf page_;
};

TEST_F(TableCellText, NothingToSetGivesZero) {
  auto& context = page_.context();
  EXPECT_EQ(pdf::tableText(context, fonts_, "", {10, 10, 100, 20}, 7.25), 0);
  // A width of 3 leaves nothing after the 3 points kept free at the sides. Such a cell gives 0
  // instead of a refusal, and so does one that is 3 high.
  EXPECT_EQ(pdf::tableText(context, fonts_, "نص", {10, 10, 3, 20}, 7.25), 0);
  EXPECT_EQ(pdf::tableText(context, fonts_, "نص", {10, 10, 100, 3}, 7.25), 0);
  EXPECT_TRUE(page_.reader().words(0).empty());
}

TEST_F(TableCellText, OneLineNeedsAtLeastTheMinimumLineHeight) {
  auto& context = page_.context();
  const double oneLine = pdf::tableText(context, fonts_, "الحضور", {10, 700, 100, 20}, 7.25, false, pdf::ink, true);
  // The floor is 1.38 × 7.25 = 10.005 for the line plus 0.2, hence 10.205; 1e-9 allows for
  // rounding.
  EXPECT_GE(oneLine, 10.205 - 1e-9);
  const auto ink = line("الحضور").inkBox();
  // The line height is the ink height plus 1, but not below 1.38 times the size.
  EXPECT_DOUBLE_EQ(oneLine, std::max(ink->height + 1, 1.38 * 7.25) + 0.2);
  // A line feed is a space: the text stays on one line when that fits.
  EXPECT_DOUBLE_EQ(pdf::tableText(context, fonts_, "الحضور\nاليومي", {10, 700, 200, 20}, 7.25, false, pdf::ink, true),
                   pdf::tableText(context, fonts_, "الحضور اليومي", {10, 700, 200, 20}, 7.25, false, pdf::ink, true));
}

TEST_F(TableCellText, AWordWiderThanTheCellIsRefusedInBothModes) {
  auto& context = page_.context();
  const std::string word = "الاستئذانات";
  const double w = width(word);
  // available = rect width − 3; over by 0.2 is refused, over by 0.05 is accepted.
  const Rect over{10, 700, w + 3 - 0.2, 20};
  // With a word 40 wide, this cell is 42.95 wide and offers 39.95, while the one above is 42.8
  // wide and offers 39.8.
  const Rect within{10, 650, w + 3 - 0.05, 20};
  expectRefused([&] { pdf::tableText(context, fonts_, word, over, 7.25, false, pdf::ink, true); }, "measuring");
  expectRefused([&] { pdf::tableText(context, fonts_, word, over, 7.25); }, "drawing");
  // The wide word now follows another one. Moving it to a line of its own cannot help, so wrapping
  // must still refuse it.
  expectRefused([&] { pdf::tableText(context, fonts_, "تقرير " + word, over, 7.25, false, pdf::ink, true); },
                "first word");
  EXPECT_GT(pdf::tableText(context, fonts_, word, within, 7.25, false, pdf::ink, true), 0);
  EXPECT_NO_THROW(pdf::tableText(context, fonts_, word, within, 7.25));
  // The negative inset grows the area by 2 points to catch spilled ink. The accepted cell is 50
  // points lower and stays outside it.
  EXPECT_EQ(page_.raster().countInked(over.insetBy(-2, -2)), 0);
}

TEST_F(TableCellText, WrappedLinesNeedTheirFullHeightWhenDrawn) {
  auto& context = page_.context();
  const std::string first = "الحضور", second = "والانصراف";
  // After the 3 points at the sides, the wider word has 1 point to spare. The assertion below
  // makes sure both words together do not fit, which forces exactly two lines.
  const double cellWidth = std::max(width(first), width(second)) + 3 + 1;
  ASSERT_GT(width(first + " " + second), cellWidth - 3);
  // The cell is only 5 high, far below two lines: measuring reports the height needed and does not
  // refuse for lack of it.
  const double needed =
      pdf::tableText(context, fonts_, first + " " + second, {10, 10, cellWidth, 5}, 7.25, false, pdf::ink, true);
  const double lineHeight = (needed - 0.2) / 2;
  EXPECT_GE(lineHeight, 1.38 * 7.25);
  expectRefused(
      [&] {
        // This is 0.01 less than the two lines need, which is enough for a refusal when drawing.
        pdf::tableText(context, fonts_, first + " " + second, {100, 600, cellWidth, 2 * lineHeight + 0.19}, 7.25);
      },
      "too low");
  const Rect cell{100, 700, cellWidth, 2 * lineHeight + 0.2};
  EXPECT_DOUBLE_EQ(pdf::tableText(context, fonts_, first + " " + second, cell, 7.25), needed);
  const auto raster = page_.raster(6);
  EXPECT_EQ(raster.countInked({100, 590, cellWidth, 30}), 0);  // the refused cell drew nothing
  const auto ink = raster.inkedBounds(cell.insetBy(-3, -3));
  ASSERT_TRUE(ink);
  // Ink keeps 0.25 from the sides and 0.05 from the top and bottom; the further 0.1 is the test's
  // tolerance.
  EXPECT_GE(ink->minX(), cell.minX() + 0.25 - 0.1);
  EXPECT_LE(ink->maxX(), cell.maxX() - 0.25 + 0.1);
  EXPECT_GE(ink->minY(), cell.minY() + 0.05 - 0.1);
  EXPECT_LE(ink->maxY(), cell.maxY() - 0.05 + 0.1);
  // The first word stands on the top line.
  const auto top = raster.inkedBounds({cell.x, cell.midY(), cell.width, cell.height / 2});
  const auto firstInk = line(first).inkBox();
  ASSERT_TRUE(top && firstInk);
  EXPECT_NEAR(top->width, firstInk->width, 0.3);
}

TEST_F(TableCellText, SpacedTextThatOnlyFitsJoinedStaysOneLine) {
  auto& context = page_.context();
  const std::string joined = "غياب بعذر";
  const std::string spaced = "   غياب      بعذر   ";
  const double cellWidth = width(joined) + 3 + 1;
  // The surplus must exceed 0.1, or the width tolerance could let the spaced text through.
  ASSERT_GT(width(spaced), cellWidth - 3 + 0.1);
  // Wrapping gives one line, so the spaced text is kept whole and fails the width test.
  expectRefused(
      [&] {
        pdf::tableText(context, fonts_, spaced, {10, 700, cellWidth, 30}, 7.25, false, pdf::ink, true);
      },
      "spaced");
  // The same words with single spaces fit this cell, so the refusal above comes from the extra
  // spaces alone.
  EXPECT_NO_THROW(pdf::tableText(context, fonts_, joined, {10, 700, cellWidth, 30}, 7.25, false, pdf::ink, true));
}

TEST_F(TableCellText, OneLineInALowCellIsPlacedByItsInk) {
  auto& context = page_.context();
  const auto ink = line("نعم").inkBox();
  ASSERT_TRUE(ink);
  // Lower than the 10.005 line height, but the ink fits with 0.05 to spare at top and bottom.
  const Rect low{200, 500, 60, ink->height + 0.2};
  // The returned height may exceed the cell without a refusal, because a single line is judged by
  // its ink.
  const double needed = pdf::tableText(context, fonts_, "نعم", low, 7.25);
  EXPECT_GT(needed, low.height);
  // Only 0.05 is left in all, less than the 0.05 needed at both top and bottom.
  const Rect tooLow{300, 500, 60, ink->height + 0.05};
  expectRefused([&] { pdf::tableText(context, fonts_, "نعم", tooLow, 7.25); }, "too low");
  const auto raster = page_.raster(6);
  const auto drawn = raster.inkedBounds(low.insetBy(-3, -3));
  ASSERT_TRUE(drawn);
  EXPECT_NEAR(drawn->midX(), low.midX(), 0.15);
  EXPECT_NEAR(drawn->midY(), low.midY(), 0.15);
  page_.keepSample("table-cells");
}

TEST_F(TableCellText, MeasuringDrawsNothingAndAgreesWithDrawing) {
  auto& context = page_.context();
  const std::vector<std::string> texts = {"1", "محمد عبدالله الشهري", "معلم لغة عربية في المرحلة المتوسطة", "07:15"};
  for (const std::string& text : texts) {
    const Rect cell{50, 400, 80, 60};
    const double measured = pdf::tableText(context, fonts_, text, cell, 7.25, true, pdf::ink, true);
    EXPECT_GT(measured, 0) << text;
  }
  // This must come before anything is drawn: it shows that the four measurements left the page
  // empty.
  EXPECT_TRUE(page_.reader().words(0).empty());
  for (const std::string& text : texts) {
    // A new page for each text lets all of them use the same rectangle without overprinting.
    test_support::OnePagePdf other;
    const Rect cell{50, 400, 80, 60};
    EXPECT_DOUBLE_EQ(pdf::tableText(other.context(), fonts_, text, cell, 7.25, true),
                     pdf::tableText(other.context(), fonts_, text, cell, 7.25, true, pdf::ink, true))
        << text;
  }
}

}  // namespace
}  // namespace quorvel::report
