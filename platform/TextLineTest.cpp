#include "platform/TextLine.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>

#include "platform/ChildProcess.h"
#include "platform/DrawingContext.h"
#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/PdfSurface.h"
#include "tests/support/TestSupport.h"

namespace quorvel::platform {
namespace {

std::shared_ptr<EmbeddedFont> cairoFont() {
  static const std::shared_ptr<EmbeddedFont> font =
      EmbeddedFont::fromBytes(test::readText(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"));
  return font;
}

TextFont regular(double size) { return {cairoFont()->weightedFace(400), size}; }
TextFont heavy(double size) { return {cairoFont()->weightedFace(750), size}; }

const std::string kArabic = "تقرير الحضور اليومي";

TEST(TextLine, MeasuresAreUnroundedAndScaleWithTheSize) {
  const TextLine small = TextLine::layout(kArabic, regular(10), BaseDirection::rightToLeft);
  const TextLine large = TextLine::layout(kArabic, regular(20), BaseDirection::rightToLeft);
  ASSERT_GT(small.width(), 10);
  EXPECT_NEAR(large.width(), 2 * small.width(), 1e-9);
  EXPECT_NEAR(large.ascent(), 2 * small.ascent(), 1e-9);
  EXPECT_NEAR(large.descent(), 2 * small.descent(), 1e-9);
  ASSERT_TRUE(small.inkBox());
  ASSERT_TRUE(large.inkBox());
  EXPECT_NEAR(large.inkBox()->width, 2 * small.inkBox()->width, 1e-9);
  // The ink lies within the advance box and between the typographic ascent and descent.
  EXPECT_GE(small.inkBox()->minX(), -0.5);
  EXPECT_LE(small.inkBox()->maxX(), small.width() + 0.5);
  EXPECT_LE(small.inkBox()->maxY(), small.ascent());
  EXPECT_GE(small.inkBox()->minY(), -small.descent());
}

TEST(TextLine, SpacesCountInTheWidthButNotInTheInk) {
  const TextLine bare = TextLine::layout("الحضور", regular(12), BaseDirection::rightToLeft);
  const TextLine padded = TextLine::layout("  الحضور  ", regular(12), BaseDirection::rightToLeft);
  EXPECT_GT(padded.width(), bare.width() + 1);
  ASSERT_TRUE(bare.inkBox() && padded.inkBox());
  EXPECT_NEAR(padded.inkBox()->width, bare.inkBox()->width, 1e-9);
  EXPECT_FALSE(TextLine::layout("   ", regular(12), BaseDirection::rightToLeft).inkBox());
  const TextLine empty = TextLine::layout("", regular(12), BaseDirection::rightToLeft);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_GT(empty.ascent(), 0);
}

TEST(TextLine, HeavyWeightComesFromTheWeightAxis) {
  EXPECT_EQ(cairoFont()->familyName(), "Cairo");
  EXPECT_EQ(regular(10).face->weight(), 400);
  EXPECT_EQ(heavy(10).face->weight(), 750);
  EXPECT_EQ(cairoFont()->weightedFace(550)->weight(), 550);
  EXPECT_EQ(cairoFont()->weightedFace(750), heavy(10).face);  // faces are kept per weight
  const TextLine light = TextLine::layout(kArabic, regular(10), BaseDirection::rightToLeft);
  const TextLine bold = TextLine::layout(kArabic, heavy(10), BaseDirection::rightToLeft);
  EXPECT_GT(bold.width(), light.width());
  const auto named = cairoFont()->namedInstance("Bold");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->weight(), 700);
  EXPECT_EQ(named->styleName(), "Bold");
  EXPECT_FALSE(cairoFont()->namedInstance("NoSuchStyle"));
  EXPECT_EQ(cairoFont()->defaultFace()->weight(), 400);
}

TEST(TextLine, RightToLeftParagraphPlacesRunsInVisualOrder) {
  // In a right-to-left line the Arabic word that comes first is the rightmost run; the number keeps its
  // own left-to-right order inside it.
  const std::string text = "الصفحة 12/05/2025 من";
  const TextLine line = TextLine::layout(text, regular(10), BaseDirection::rightToLeft);
  ASSERT_EQ(line.runs().size(), 3u);
  EXPECT_TRUE(line.runs()[0].rightToLeft);
  EXPECT_EQ(text.substr(line.runs()[0].textBegin, line.runs()[0].textEnd - line.runs()[0].textBegin), " من");
  EXPECT_FALSE(line.runs()[1].rightToLeft);
  EXPECT_EQ(text.substr(line.runs()[1].textBegin, line.runs()[1].textEnd - line.runs()[1].textBegin), "12/05/2025");
  EXPECT_EQ(line.runs()[2].textBegin, 0u);
  // The same text laid out naturally (first strong letter is Arabic) gives the same order; a Latin line
  // laid out right to left keeps its letters left to right.
  const TextLine latin = TextLine::layout("Cairo 2025", regular(10), BaseDirection::rightToLeft);
  ASSERT_EQ(latin.runs().size(), 1u);
  EXPECT_FALSE(latin.runs()[0].rightToLeft);
}

const std::string kHardWords = "عبدالله يُقدَّم التقرير الرياض ريم عن بُعد";

TEST(TextLine, DrawnTextIsSelectableAndSearchableInThePdf) {
  test::TempDir dir;
  const auto file = dir / "line.pdf";
  {
    PdfSurface pdf(file);
    const TextLine line = TextLine::layout(kArabic + " 2025", heavy(14), BaseDirection::rightToLeft);
    pdf.context().drawTextLine(line, {100, 700});
    const TextLine second = TextLine::layout("Cairo اختبار (مرحلة)", regular(11), BaseDirection::rightToLeft);
    pdf.context().drawTextLine(second, {100, 650});
    for (double weight : {400.0, 750.0}) {
      const TextLine ligatures = TextLine::layout("لا توجد حالات الاستئذان إجمالي المعلمين",
                                                  {cairoFont()->weightedFace(weight), 10}, BaseDirection::rightToLeft);
      pdf.context().drawTextLine(ligatures, {100, weight == 400 ? 600.0 : 580.0});
    }
    // A ligature of four letters, letters with vowel marks and a shadda, and letters that kerning moves
    // away from the next one (after a reh), at each weight the reports use.
    for (double weight : {400.0, 550.0, 750.0}) {
      const TextLine hard =
          TextLine::layout(kHardWords, {cairoFont()->weightedFace(weight), 11}, BaseDirection::rightToLeft);
      pdf.context().drawTextLine(hard, {100, 540 - (weight - 400) / 5});
    }
    pdf.finish();
  }
  const PdfReader reader(file);
  ASSERT_EQ(reader.pageCount(), 1);
  EXPECT_NEAR(reader.mediaBox(0).width, kA4Width, 0.01);
  EXPECT_NEAR(reader.mediaBox(0).height, kA4Height, 0.01);
  EXPECT_TRUE(reader.contains(0, "الحضور"));
  EXPECT_TRUE(reader.contains(0, "اليومي"));
  EXPECT_TRUE(reader.contains(0, "اختبار"));
  EXPECT_TRUE(reader.contains(0, "Cairo"));
  EXPECT_FALSE(reader.contains(0, "cairo"));  // case-sensitive
  // poppler reads the lines back in logical order, ligatures (lam-alef, "ين", "لي" …) included.
  const std::string text = reader.pageText(0);
  EXPECT_NE(text.find("الحضور اليومي"), std::string::npos) << text;
  EXPECT_LT(text.find("الحضور"), text.find("اليومي")) << text;
  const auto lines = outputLines(text);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("لا توجد حالات الاستئذان إجمالي المعلمين") != std::string::npos;
                          }),
            2)
      << text;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(kHardWords) != std::string::npos; }),
            3)
      << text;
  EXPECT_TRUE(reader.find(0, "حالات"));
  EXPECT_TRUE(reader.find(0, "المعلمين"));
  const auto where = reader.find(0, "الحضور");
  ASSERT_TRUE(where);
  EXPECT_GT(where->minX(), 100);
  EXPECT_NEAR(where->midY(), 700, 10);
}

TEST(TextLine, InkBoxMatchesTheDrawnPixels) {
  test::TempDir dir;
  const auto file = dir / "ink.pdf";
  const TextLine line = TextLine::layout(kArabic, regular(24), BaseDirection::rightToLeft);
  const Point origin{120, 500};
  {
    PdfSurface pdf(file);
    pdf.context().drawTextLine(line, origin);
    pdf.finish();
  }
  const PageRaster raster(file, 0, 8);
  ASSERT_TRUE(line.inkBox());
  const Rect ink = line.inkBox()->offsetBy(origin.x, origin.y);
  const Rect around = ink.insetBy(-20, -20);
  const int total = raster.countInked(around);
  ASSERT_GT(total, 1000);
  // Nothing outside the ink box (a quarter point of anti-aliasing aside), and ink up to each of its edges.
  EXPECT_EQ(raster.countInked(ink.insetBy(-0.25, -0.25)), total);
  EXPECT_GT(raster.countInked({ink.minX(), ink.minY(), 1, ink.height}), 0);
  EXPECT_GT(raster.countInked({ink.maxX() - 1, ink.minY(), 1, ink.height}), 0);
  EXPECT_GT(raster.countInked({ink.minX(), ink.maxY() - 1, ink.width, 1}), 0);
  EXPECT_GT(raster.countInked({ink.minX(), ink.minY(), ink.width, 1}), 0);
}

TEST(TextLine, HeavyTextIsVisiblyHeavier) {
  test::TempDir dir;
  const auto file = dir / "weights.pdf";
  const TextLine light = TextLine::layout(kArabic, regular(20), BaseDirection::rightToLeft);
  const TextLine bold = TextLine::layout(kArabic, heavy(20), BaseDirection::rightToLeft);
  {
    PdfSurface pdf(file);
    pdf.context().drawTextLine(light, {60, 600});
    pdf.context().drawTextLine(bold, {60, 500});
    pdf.finish();
  }
  const PageRaster raster(file, 0, 4);
  const int lightInk = raster.countDarkerThan({40, 580, 400, 60}, 128);
  const int boldInk = raster.countDarkerThan({40, 480, 400, 60}, 128);
  EXPECT_GT(boldInk, lightInk * 13 / 10) << lightInk << " vs " << boldInk;
}

}  // namespace
}  // namespace quorvel::platform

namespace quorvel::platform {
namespace {

TEST(TextLineFonts, AFontDrawnAndDroppedIsReleasedCleanlyByCairo) {
  // cairo keeps the font faces it drew with; once every reference of ours is gone, its own release is the
  // last one and frees the FreeType face and then the library under it.
  test::TempDir dir;
  {
    auto font = EmbeddedFont::fromBytes(test::readText(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"));
    PdfSurface surface(dir / "dropped.pdf");
    const TextLine line = TextLine::layout(kArabic, {font->weightedFace(400), 12}, BaseDirection::rightToLeft);
    surface.context().drawTextLine(line, {50, 700});
    surface.finish();
  }
  cairo_debug_reset_static_data();  // empties cairo's font caches: the release runs now, not at exit
  SUCCEED();
}

}  // namespace
}  // namespace quorvel::platform
