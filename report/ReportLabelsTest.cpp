#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/TextLine.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::Rect;

class ReportLabels : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
};

// The font size poppler reports for the first word drawn inside the area (poppler's word list splits
// Arabic into letters; the size is what matters here).
double drawnSize(const platform::PdfReader& reader, const Rect& area) {
  for (const auto& word : reader.words(0)) {
    if (word.box.midX() > area.minX() && word.box.midX() < area.maxX() && word.box.midY() > area.minY() &&
        word.box.midY() < area.maxY()) {
      return word.fontSize;
    }
  }
  return 0;
}

TEST_F(ReportLabels, PlainLabelShrinksToTheFloorAndIsClipped) {
  test_support::OnePagePdf page;
  const Rect roomy{100, 700, 300, 30};  // 10 pt Cairo is 18.74 pt high (ascent + descent)
  const Rect narrow{100, 600, 40, 12};
  pdf::text(page.context(), fonts_, "الحضور", roomy, 10);
  pdf::text(page.context(), fonts_, "الانصراف المبكر للموظفين خلال الفترة", narrow, 10);
  const auto reader = page.reader();
  EXPECT_NEAR(drawnSize(reader, roomy), 10, 0.01);
  // 10 × 0.91^10 is the first size of the sequence at or below 4.2.
  EXPECT_NEAR(drawnSize(reader, narrow), 10 * std::pow(0.91, 10), 0.01);
  const auto raster = page.raster(8);
  const auto ink = raster.inkedBounds(narrow.insetBy(-10, -10));
  ASSERT_TRUE(ink);
  const Rect clip = narrow.insetBy(0.35, 0.1);
  EXPECT_GE(ink->minX(), clip.minX() - 0.15);
  EXPECT_LE(ink->maxX(), clip.maxX() + 0.15);
  page.keepSample("label-plain");
}

TEST_F(ReportLabels, StrictLabelShrinksToItsMinimumOrRefuses) {
  // A text that fits only at 7 pt: the room is found from the 7 pt line itself.
  const std::string text = "تقرير الحضور والانصراف";
  const auto at7 = platform::TextLine::layout(text, fonts_.font(7, false), platform::BaseDirection::rightToLeft);
  const auto at753 =
      platform::TextLine::layout(text, fonts_.font(7.53571, false), platform::BaseDirection::rightToLeft);
  const double roomWidth = (at7.width() + at753.width()) / 2;  // fits at 7, not at 7.53571
  const Rect fitting{100, 700, roomWidth + 1 + 4, 30};
  {
    test_support::OnePagePdf page;
    pdf::text(page.context(), fonts_, text, fitting, 10, false, pdf::ink, pdf::TextAlignment::center, false, 7.0);
    EXPECT_NEAR(drawnSize(page.reader(), fitting), 7, 0.01);
  }
  {
    // Over the room by 0.05 pt at the minimum: accepted; by 0.2 pt: refused, and nothing drawn.
    test_support::OnePagePdf page;
    const Rect tight{100, 600, at7.width() - 0.05 + 1 + 4, 30};
    EXPECT_NO_THROW(
        pdf::text(page.context(), fonts_, text, tight, 10, false, pdf::ink, pdf::TextAlignment::center, false, 7.0));
    const Rect tooTight{100, 500, at7.width() - 0.2 + 1 + 4, 30};
    try {
      pdf::text(page.context(), fonts_, text, tooTight, 10, false, pdf::ink, pdf::TextAlignment::center, false, 7.0);
      ADD_FAILURE() << "a strict label that does not fit was drawn";
    } catch (const NativePDFError& error) {
      EXPECT_EQ(error.kind(), NativePDFError::Case::unreadableTableText);
    }
    auto raster = page.raster(4);
    EXPECT_EQ(raster.countInked(tooTight.insetBy(-5, -5)), 0);
    EXPECT_GT(raster.countInked(tight.insetBy(-5, -5)), 0);
  }
  // A rectangle 4 pt wide or high draws nothing and refuses nothing, even strictly.
  test_support::OnePagePdf page;
  EXPECT_NO_THROW(pdf::text(page.context(), fonts_, text, {100, 100, 4, 40}, 10, false, pdf::ink,
                            pdf::TextAlignment::center, false, 9.0));
  EXPECT_NO_THROW(pdf::text(page.context(), fonts_, text, {100, 100, 400, 4}, 10, false, pdf::ink,
                            pdf::TextAlignment::center, false, 9.0));
  EXPECT_TRUE(page.reader().words(0).empty());
}

// A label that reads from its start, as a name under a chart: whole while it fits at its size or shrunk to
// its smallest size; past that its first whole words and " …", or for one unbroken word its first letters
// and "…"; a text of any length is shortened too, never refused. Read back: the start of the text, never
// below the smallest size, and its ink clear of the rectangle's edges (nothing clipped).
TEST_F(ReportLabels, ShortenedLabelKeepsTheStartOfItsText) {
  const std::string name = "عبدالرحمن بن عبدالعزيز بن سليمان آل عبداللطيف القحطاني";
  const std::string unbroken = "عبدالرحمنعبدالعزيزسليمانآلعبداللطيف";
  std::string huge;
  while (huge.size() < 20000) huge += name + " ";
  const auto widthAt = [&](const std::string& text, double size) {
    return platform::TextLine::layout(text, fonts_.font(size, false), platform::BaseDirection::rightToLeft).width();
  };
  // The sizes tried from 7.4: 7.4, 6.734, then the smallest, 6.5. A rectangle's room is its width less 5 pt.
  const double atSmallest = (widthAt(name, 6.5) + widthAt(name, 7.4 * 0.91)) / 2 + 5;
  struct Case {
    std::string label;
    std::string text;
    double width;
    bool cut;
    double size;
  };
  const std::vector<Case> cases = {
      {"fits at its size", name, 400, false, 7.4},
      {"fits at its smallest size", name, atSmallest, false, 6.5},
      {"first words", name, 80, true, 6.5},
      {"one unbroken word", unbroken, 40, true, 6.5},
      {"20,000 bytes of words", huge, 120, true, 6.5},
  };
  const std::string ellipsis = "…";
  for (const Case& c : cases) {
    test_support::OnePagePdf page;
    const Rect rect{100, 700, c.width, 19};
    pdf::shortenedText(page.context(), fonts_, c.text, rect, 7.4, 6.5);
    const auto reader = page.reader();
    std::string read = test_support::withoutSpacesOrMarks(reader.textIn(0, rect.insetBy(-40, -5)));
    const std::string whole = test_support::withoutSpacesOrMarks(c.text);
    const auto at = read.find(ellipsis);
    EXPECT_EQ(at != std::string::npos, c.cut) << c.label << ": " << read;
    if (at != std::string::npos) read.erase(at, ellipsis.size());
    EXPECT_TRUE(c.cut ? whole.starts_with(read) && read.size() >= 8 : read == whole) << c.label << ": " << read;
    if (c.cut && c.text != unbroken) EXPECT_GE(read.size(), c.text.find(' ')) << c.label << ": the first word";
    EXPECT_NEAR(drawnSize(reader, rect.insetBy(-40, -5)), c.size, 0.01) << c.label;
    const auto ink = page.raster(8).inkedBounds(rect.insetBy(-40, -5));
    ASSERT_TRUE(ink) << c.label;
    EXPECT_GE(ink->minX(), rect.minX() + 1) << c.label;
    EXPECT_LE(ink->maxX(), rect.maxX() - 1) << c.label;
  }
  // A rectangle too narrow for a letter, or too low for the smallest size, is drawn in as well as it can be.
  test_support::OnePagePdf page;
  EXPECT_NO_THROW(pdf::shortenedText(page.context(), fonts_, name, {100, 500, 6, 19}, 7.4, 6.5));
  EXPECT_NO_THROW(pdf::shortenedText(page.context(), fonts_, name, {100, 400, 60, 6}, 7.4, 6.5));
  const auto ink = page.raster(4).inkedBounds({0, 0, 595, 842});
  ASSERT_TRUE(ink);
  EXPECT_LE(ink->maxX(), 160);
}

TEST_F(ReportLabels, AlignmentAndInkLiftPlaceTheLine) {
  const std::string text = "المعلمين";
  const auto line = platform::TextLine::layout(text, fonts_.font(10, false), platform::BaseDirection::rightToLeft);
  ASSERT_TRUE(line.inkBox());
  const Rect left{100, 700, 200, 22}, right{100, 650, 200, 22}, centre{100, 600, 200, 22}, lifted{320, 600, 200, 22};
  test_support::OnePagePdf page;
  pdf::text(page.context(), fonts_, text, left, 10, false, pdf::ink, pdf::TextAlignment::left);
  pdf::text(page.context(), fonts_, text, right, 10, false, pdf::ink, pdf::TextAlignment::right);
  pdf::text(page.context(), fonts_, text, centre, 10, false, pdf::ink, pdf::TextAlignment::justified);
  pdf::text(page.context(), fonts_, text, lifted, 10, false, pdf::ink, pdf::TextAlignment::center, true);
  const auto raster = page.raster(10);
  const auto expectInkAt = [&](const Rect& rect, double start, double lift) {
    const double baseline = rect.midY() - (line.ascent() - line.descent()) / 2 + lift;
    const Rect expected = line.inkBox()->offsetBy(start, baseline);
    const auto drawn = raster.inkedBounds(rect);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->minX(), expected.minX(), 0.25);
    EXPECT_NEAR(drawn->maxX(), expected.maxX(), 0.25);
    EXPECT_NEAR(drawn->minY(), expected.minY(), 0.25);
    EXPECT_NEAR(drawn->maxY(), expected.maxY(), 0.25);
  };
  expectInkAt(left, left.minX() + 2, 0);
  expectInkAt(right, right.maxX() - 2 - line.width(), 0);
  expectInkAt(centre, centre.midX() - line.width() / 2, 0);
  expectInkAt(lifted, lifted.midX() - line.width() / 2, 0.25);
}

TEST_F(ReportLabels, SubtitleHighlightsItsDates) {
  const std::string subtitle = "الفترة من 01/09/2025 إلى 30/09/2025 بتاريخ 1/9/2025";
  test_support::OnePagePdf page;
  pdf::periodSubtitle(page.context(), fonts_, subtitle, {40, 700, 515, 20});
  pdf::periodSubtitle(page.context(), fonts_, "الفترة من 01/10/2025 إلى 31/10/2025", {200, 600, 80, 20});
  page.keepSample("subtitle");
  const auto reader = page.reader();
  std::optional<Rect> dates, plain, fallbackDate;
  std::string heavyFont, regularFont;
  for (const auto& word : reader.words(0)) {
    if (word.box.minY() < 690) {
      EXPECT_LE(word.fontSize, 8.2 + 0.01) << word.text;  // the fallback label
      if (word.text == "31/10/2025") fallbackDate = word.box;
      continue;
    }
    EXPECT_NEAR(word.fontSize, 9.2, 0.01) << word.text;
    if (word.text == "01/09/2025" || word.text == "30/09/2025") {
      EXPECT_TRUE(heavyFont.empty() || heavyFont == word.fontName);
      heavyFont = word.fontName;
      dates = dates ? dates->united(word.box) : word.box;
    } else {
      EXPECT_TRUE(regularFont.empty() || regularFont.substr(7) == word.fontName.substr(7)) << word.text;
      regularFont = word.fontName;
      if (word.text == "1/9/2025") plain = word.box;
    }
  }
  ASSERT_TRUE(dates && plain && fallbackDate);
  EXPECT_NE(heavyFont.substr(7), regularFont.substr(7));  // past the subset tag "XXXXXX+"

  // Date colour (green over blue) on the dates, muted (blue over green) elsewhere.
  const auto raster = page.raster(8);
  const auto greenish = [&](const Rect& area) {
    int count = 0;
    for (double y = area.minY(); y < area.maxY(); y += 0.125) {
      for (double x = area.minX(); x < area.maxX(); x += 0.125) {
        const auto p = raster.at({x, y});
        if (p.red < 200 && p.green > p.blue + 10) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(greenish(*dates), 50);
  EXPECT_EQ(greenish(*plain), 0);
  EXPECT_EQ(greenish({40, 695, 515, 30}), greenish(*dates));
  EXPECT_GT(greenish(*fallbackDate), 0);
}

TEST_F(ReportLabels, ImagesFillTheirRectangleAndOversizedHeadersAreRefused) {
  test::TempDir dir;
  const auto png = [&](const std::string& name, int width, int height) {
    return test::writeOneColourPng(dir / name, width, height, {0.9, 0.1, 0.1, 1});
  };
  const auto picture = platform::RasterImage::read(png("red.png", 30, 15));
  EXPECT_EQ(picture.width(), 30);
  EXPECT_EQ(picture.height(), 15);
  test_support::OnePagePdf page;
  const Rect rect{200, 400, 74, 37};
  pdf::image(picture, page.context(), rect);
  const auto raster = page.raster(4);
  const auto inside = raster.at({rect.midX(), rect.midY()});
  EXPECT_GT(inside.red, 200);
  EXPECT_LT(inside.green, 60);
  EXPECT_EQ(raster.countInked({rect.minX() - 10, rect.minY(), 9.5, rect.height}), 0);
  EXPECT_EQ(raster.countInked({rect.minX(), rect.maxY() + 0.5, rect.width, 9.5}), 0);
  const auto bounds = raster.inkedBounds(rect.insetBy(-5, -5));
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->width, rect.width, 0.5);
  EXPECT_NEAR(bounds->height, rect.height, 0.5);

  try {
    platform::RasterImage::read(png("wide.png", 5000, 1), {4096, 4096});
    ADD_FAILURE() << "an image wider than admitted was decoded";
  } catch (const platform::ImageError& error) {
    EXPECT_STREQ(error.what(), "the image is larger than admitted");
  }
  test::writeText(dir / "not.png", "not an image at all");
  EXPECT_THROW(platform::RasterImage::read(dir / "not.png"), platform::ImageError);
  EXPECT_THROW(platform::RasterImage::read(dir / "missing.png"), platform::ImageError);
}

}  // namespace
}  // namespace quorvel::report
