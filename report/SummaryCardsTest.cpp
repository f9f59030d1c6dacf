/*
 * Draws card texts, notes, card rows and icon panels on a one-page PDF, then checks the outcome
 * through its raster, its extracted text or the font caches. Many cases sit right at a limit: a
 * size that just passes is paired with one a hundredth or a tenth of a point smaller that must
 * throw. Expected numbers repeat the margins and gaps of SummaryCards.cpp, so a change to that
 * geometry has to be carried over here. The fixture supplies the fonts, the page and a helper that
 * turns a thrown error into a value.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/TextLine.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportBadge.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::Rect;

class SummaryCards : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  // Returns the caught error so that a test can check its kind and field. When nothing is thrown,
  // the test is marked as failed and a different kind of error is returned, because the function
  // must return something. Other exception types pass through.
  template <typename Call>
  static NativePDFError failure(Call&& call) {
    try {
      call();
    } catch (const NativePDFError& error) {
      return error;
    }
    ADD_FAILURE() << "no failure";
    return NativePDFError::invalidDocument();
  }
  // Repeats the width rule of the note wrapping, the larger of typographic and ink width at 8 pt
  // regular, so that a test can build a column that fits a word exactly. The two must stay in
  // step.
  double noteWidth(const std::string& text) {
    const auto line = platform::TextLine::layout(text, fonts_.font(8, false), platform::BaseDirection::natural);
    return std::max(line.width(), line.inkBox() ? line.inkBox()->width : 0.0);
  }
  // GoogleTest builds a new fixture for each test, so ink counts and font cache checks start from
  // an untouched page and fresh fonts.
  test_support::OnePagePdf page_;
};

// A box of 1 by 1 pt is too small for visible text, so not throwing shows that blank text returns
// before any fitting, with or without a diagnostic.
TEST_F(SummaryCards, BlankCardTextDrawsNothingWhateverTheBox) {
  EXPECT_NO_THROW(pdf::summaryText(page_.context(), fonts_, " \t\n ", {10, 10, 1, 1}, 8, 8, false, pdf::cardInk));
  EXPECT_NO_THROW(pdf::summaryText(page_.context(), fonts_, "", {10, 10, 1, 1}, 8, 8, true, pdf::cardInk, "الاسم"));
  EXPECT_EQ(page_.raster(2).countInked({0, 0, 100, 100}), 0);
}

TEST_F(SummaryCards, CardTextShrinksByQuarterPointsDownToItsMinimumThenFails) {
  // Each attempt asks for the medium card font of its size, so the card font cache records the sequence.
  const double size = 9.13, minimum = 8.1;
  std::set<std::string> expected;
  // Follows the same steps as summaryText, including the clamp to the minimum and the 0.001
  // tolerance; the final 8.1 comes from clamping 7.88.
  for (double current = size;; current = std::max(minimum, current - 0.25)) {
    expected.insert(pdf::cardFontCacheKey(current));
    if (current <= minimum + 0.001) break;
  }
  EXPECT_EQ(expected.size(), 6u);  // 9.13, 8.88, 8.63, 8.38, 8.13, 8.1
  // The keys must be absent beforehand, otherwise finding them after the call would prove nothing
  // about its attempts.
  for (const auto& key : expected) ASSERT_EQ(fonts_.cardFontCache().count(key), 0u) << key;
  // The 30 pt width leaves 27 pt for the text, too little even at the minimum, so the call has to
  // go through the whole sequence.
  const Rect box{100, 700, 30, 12};
  const auto named = failure([&] {
    pdf::summaryText(page_.context(), fonts_, "إجمالي أيام الحضور", box, size, minimum, true, pdf::cardInk, "الاسم");
  });
  EXPECT_EQ(named.kind(), NativePDFError::Case::cardTextOverflow);
  EXPECT_EQ(named.field(), "الاسم");
  for (const auto& key : expected) EXPECT_EQ(fonts_.cardFontCache().count(key), 1u) << key;
  const auto unnamed = failure(
      [&] { pdf::summaryText(page_.context(), fonts_, "إجمالي أيام الحضور", box, size, minimum, true, pdf::cardInk); });
  EXPECT_EQ(unnamed.kind(), NativePDFError::Case::unreadableTableText);
  // A box 3 pt wide holds no text at all; nothing was drawn by the failures.
  EXPECT_EQ(failure([&] {
              // The height of 40 pt is ample, which leaves the width as the reason for the
              // failure: 3 pt less the 3 pt margin is zero.
              pdf::summaryText(page_.context(), fonts_, "ا", {10, 10, 3, 40}, 8, 8, false, pdf::cardInk);
            }).kind(),
            NativePDFError::Case::unreadableTableText);
  EXPECT_EQ(page_.raster(2).countInked({0, 0, 300, 800}), 0);
}

TEST_F(SummaryCards, CardTextIsPlacedByItsInk) {
  const std::string text = "أيام الحضور";
  const Rect centred{100, 700, 120, 14}, right{100, 650, 120, 14}, table{100, 600, 120, 14};
  pdf::summaryText(page_.context(), fonts_, text, centred, 8, 8, false, pdf::cardInk);
  pdf::summaryText(page_.context(), fonts_, text, right, 8, 8, false, pdf::cardInk, std::nullopt, true);
  pdf::summaryText(page_.context(), fonts_, text, table, 8, 8, true, pdf::cardInk, std::nullopt, false, true);
  EXPECT_EQ(fonts_.cairoFontCache().count("800-1"), 1u);  // bold with the table face: the heavy table font
  const auto raster = page_.raster(8);
  // The search area reaches 2 pt beyond the box, so ink that strayed outside would shift the
  // bounds and be noticed.
  const auto a = raster.inkedBounds(centred.insetBy(-2, -2));
  const auto b = raster.inkedBounds(right.insetBy(-2, -2));
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->midX(), centred.midX(), 0.2);
  EXPECT_NEAR(a->midY(), centred.midY(), 0.2);
  // Right-aligned text ends 1.5 pt inside the box, measured at its ink and not at its typographic
  // width.
  EXPECT_NEAR(b->maxX(), right.maxX() - 1.5, 0.2);
  EXPECT_TRUE(page_.reader().contains(0, "الحضور"));
}

TEST_F(SummaryCards, NotesWrapAtTheColumnWidthAndNeverBreakWords) {
  EXPECT_TRUE(pdf::summaryNoteLines(fonts_, " \n\t ", 100).empty());
  const auto one = pdf::summaryNoteLines(fonts_, "معتمد", 100);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_GE(one[0].height, 8.5);

  const std::string note = "تم احتساب الاستئذانات الرسمية ضمن أيام العمل المعتمدة";
  // The same words as in note, but with double and triple spaces and a line feed. The lines must
  // come out identical, since wrapping keeps only the words.
  const auto spaced = pdf::summaryNoteLines(fonts_, "تم احتساب  الاستئذانات\nالرسمية ضمن أيام   العمل المعتمدة", 90);
  const auto plain = pdf::summaryNoteLines(fonts_, note, 90);
  ASSERT_EQ(spaced.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(spaced[i].text, plain[i].text);
  EXPECT_GT(plain.size(), 1u);
  // A wider column may keep the line count or lower it, never raise it; at 400 pt the whole note
  // fits on one line.
  std::size_t previous = plain.size();
  for (double width : {120.0, 160.0, 240.0, 400.0}) {
    const auto lines = pdf::summaryNoteLines(fonts_, note, width);
    EXPECT_LE(lines.size(), previous) << width;
    previous = lines.size();
  }
  EXPECT_EQ(previous, 1u);

  const std::string word = "الاستئذانات";
  // Wrapping compares against the width less 3 pt, so this column leaves exactly the width of the
  // word. Taking off 0.01 pt makes it too narrow, and the word is refused, not broken.
  const double exact = noteWidth(word) + 3;
  EXPECT_EQ(pdf::summaryNoteLines(fonts_, word, exact).size(), 1u);
  EXPECT_EQ(failure([&] { pdf::summaryNoteLines(fonts_, word, exact - 0.01); }).kind(),
            NativePDFError::Case::unreadableTableText);
}

TEST_F(SummaryCards, NoteBlockNeedsItsHeightPlusAFifth) {
  const std::string note = "حضور عن بعد معتمد من الإدارة";
  const auto lines = pdf::summaryNoteLines(fonts_, note, 60);
  double total = 0;
  for (const auto& line : lines) total += line.height;
  ASSERT_GE(lines.size(), 2u);
  // Exactly 0.2 pt above the sum of the line heights still passes, because only a larger total is
  // refused; the next case has 0.01 pt less and fails.
  EXPECT_NO_THROW(pdf::summaryNote(page_.context(), fonts_, note, {100, 600, 60, total + 0.2}));
  EXPECT_EQ(failure([&] {
              pdf::summaryNote(page_.context(), fonts_, note, {300, 600, 60, total + 0.19});
            }).kind(),
            NativePDFError::Case::unreadableTableText);
  // Spaces give no lines and a total of 0, yet 0.1 - 0.2 is negative, so the height check still
  // refuses the box.
  EXPECT_EQ(failure([&] {
              pdf::summaryNote(page_.context(), fonts_, "   ", {300, 500, 60, 0.1});
            }).kind(),
            NativePDFError::Case::unreadableTableText);
  // An empty note returns before the height check, so even a box of height 0 is accepted.
  EXPECT_NO_THROW(pdf::summaryNote(page_.context(), fonts_, "", {300, 500, 60, 0}));
  const auto raster = page_.raster(6);
  EXPECT_GT(raster.countInked({100, 600, 60, total + 0.2}), 0);
  // The area covers both boxes at x = 300, so it shows that the refused notes left no ink.
  EXPECT_EQ(raster.countInked({300, 480, 60, 200}), 0);
}

TEST_F(SummaryCards, CardRowReadsRightToLeft) {
  const std::vector<ReportBadge> badges = {
      {"أيام الحضور", "22", "", "green", ""},
      {"أيام الغياب", "3", "بعذر", "red", ""},
      {"حضور عن بعد", "5", "", "teal", "monitor"},
  };
  // An empty row takes no height and gives back the top unchanged, while the row below returns 700
  // - 44.
  EXPECT_EQ(pdf::drawBadges(page_.context(), fonts_, {}, 40, 300, 700, 44), 700);
  EXPECT_EQ(pdf::drawBadges(page_.context(), fonts_, badges, 40, 300, 700, 44), 656);
  page_.keepSample("cards");
  const auto raster = page_.raster(4);
  const auto colourAt = [&](double x, double y) { return raster.at({x, y}); };
  const auto expectColour = [&](platform::PageRaster::Pixel p, const Color& c, const char* what) {
    EXPECT_NEAR(p.red, c.red * 255, 2) << what;
    EXPECT_NEAR(p.green, c.green * 255, 2) << what;
    EXPECT_NEAR(p.blue, c.blue * 255, 2) << what;
  };
  // Cards 96 wide: the first (green) at x + 204, the last (teal) at x. Sample a spot of plain fill.
  expectColour(colourAt(40 + 204 + 2, 658), pdf::toneFill("green"), "first card at the right");
  expectColour(colourAt(40 + 102 + 2, 658), pdf::toneFill("red"), "second card in the middle");
  expectColour(colourAt(40 + 2, 658), pdf::toneFill("teal"), "last card at the left");
  // Cards are 96 pt wide and 6 pt apart, so 99 pt from the left edge is the middle of the first
  // gap.
  expectColour(colourAt(40 + 99, 678), pdf::white, "the gap");
  // The icon panel takes the card's right 26 points on the stroke colour.
  expectColour(colourAt(40 + 300 - 24, 657.5), pdf::toneStroke("green"), "icon panel");
  // The strips start half a point above and below the row, which leaves room for the card outline
  // while still catching content that spills out.
  EXPECT_EQ(raster.countInked({0, 700.5, 595, 20}), 0);
  EXPECT_EQ(raster.countInked({0, 630, 595, 25.5}), 0);
  const auto reader = page_.reader();
  EXPECT_TRUE(reader.contains(0, "الحضور"));
  EXPECT_TRUE(reader.contains(0, "22"));
}

TEST_F(SummaryCards, CardContentMustFitTheRowHeight) {
  const auto row = [&](const std::string& note, double height) {
    const std::vector<ReportBadge> badges = {{"أيام الغياب", "3", note, "red", ""}, {"أيام الحضور", "20", "", "", ""}};
    return pdf::drawBadges(page_.context(), fonts_, badges, 40, 300, 700, height);
  };
  // Without a note the content is 25.5 points and needs a card of 29.5.
  const std::vector<ReportBadge> bare = {{"أيام الحضور", "20", "", "blue", ""}};
  // The content of 25.5 pt plus the 4 pt reserve is exactly 29.5, and the check refuses only
  // content that is larger; at 29.4 it throws.
  EXPECT_NO_THROW(pdf::drawBadges(page_.context(), fonts_, bare, 40, 100, 500, 29.5));
  EXPECT_EQ(failure([&] { pdf::drawBadges(page_.context(), fonts_, bare, 40, 100, 400, 29.4); }).kind(),
            NativePDFError::Case::unreadableTableText);
  // A 44-point row holds a one-line note and refuses one that wraps to two lines (card width 147, text
  // column 113); a 55-point row holds the two lines.
  const std::string twoLines = "تأخر صباحي متكرر خلال الأسبوع الأول من الشهر";
  ASSERT_EQ(pdf::summaryNoteLines(fonts_, twoLines, 113).size(), 2u);
  EXPECT_NO_THROW(row("بعذر طبي", 44));
  // Two lines of at least 8.5 pt make a note of 17.4 pt or more, so the content is at least 44.4
  // pt against the 40 pt that a 44 pt card allows.
  EXPECT_EQ(failure([&] { row(twoLines, 44); }).kind(), NativePDFError::Case::unreadableTableText);
  EXPECT_NO_THROW(row(twoLines, 55));
  // A note of spaces reserves its block but draws nothing.
  EXPECT_NO_THROW(row("   ", 44));
}

TEST_F(SummaryCards, InsetPanelShadeScalesAndLimitsComponents) {
  // 0.88 × 0.5 + 0.12 = 0.56. The components are equal, but the colour is built as sRGB, so it is
  // scaled and not passed through as a grey.
  const Color shaded = pdf::insetPanelShade(Color::sRGB(0.5, 0.5, 0.5), 0.88, 0.12);
  EXPECT_NEAR(shaded.red, 0.56, 1e-12);
  EXPECT_NEAR(shaded.blue, 0.56, 1e-12);
  // The products 1.2, 1.8 and 2.7 are all limited to 1.
  EXPECT_EQ(pdf::insetPanelShade(Color::sRGB(0.4, 0.6, 0.9), 3), Color::sRGB(1, 1, 1));
  // White is passed through as a grey; scaling would have halved it.
  EXPECT_EQ(pdf::insetPanelShade(pdf::white, 0.5), pdf::white);
  // The last member is the grey flag. It is false here, so a new opaque colour is built even
  // though factor 1 leaves the components as they are.
  const Color transparent{0.2, 0.2, 0.2, 0.5, false};
  EXPECT_EQ(pdf::insetPanelShade(transparent, 1).alpha, 1);
}

TEST_F(SummaryCards, InsetIconPanelStaysInsideItsRectangle) {
  const Rect panel{200, 500, 26, 40};
  pdf::drawInsetIcon(page_.context(), panel, "clock", "gold");
  const auto raster = page_.raster(6);
  // Searching 10 pt around the panel would reveal ink that escaped the clip, such as the outer
  // half of the line on the left edge.
  const auto bounds = raster.inkedBounds(panel.insetBy(-10, -10), 254);
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->minX(), panel.minX(), 0.2);
  EXPECT_NEAR(bounds->maxX(), panel.maxX(), 0.2);
  EXPECT_NEAR(bounds->minY(), panel.minY(), 0.2);
  EXPECT_NEAR(bounds->maxY(), panel.maxY(), 0.2);
  // The ground is the tone's stroke colour; the clock's circle (radius 14/3 around the centre) its accent.
  const auto ground = raster.at({panel.minX() + 3, panel.minY() + 3});
  EXPECT_NEAR(ground.red, pdf::toneStroke("gold").red * 255, 2);
  // The panel is large enough for the full 14 pt icon, so the lowest point of the circle is 14/3
  // pt below the centre.
  const auto ring = raster.at({panel.midX(), panel.midY() - 14.0 / 3});
  EXPECT_NEAR(ring.red, pdf::gold.red * 255, 30);
  EXPECT_NEAR(ring.blue, pdf::gold.blue * 255, 30);
}

}  // namespace
}  // namespace quorvel::report
