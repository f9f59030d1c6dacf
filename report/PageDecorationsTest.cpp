/*
 * Draws the identity band, the late-details panel and the approval images onto a one-page PDF and
 * checks the finished page in two ways. A text reader tells where each string landed, and a raster
 * tells which colours and how much ink lie at given points. The expected positions are worked out
 * again here from the layout's own numbers (45, 75, 65, 15.5, 12), so a change of geometry in the
 * drawing code has to be repeated in these tests. Each test draws first and reads the page
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/PageDecorations.h"
#include "report/RendererTestSupport.h"
#include "report/Report.h"
#include "report/ReportBadge.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::PageRaster;
using platform::Rect;

// Compares channel by channel: the expected 0 to 1 values are scaled to 0 to 255 and rounded, and
// the tolerance counts in those 255ths.
bool near(PageRaster::Pixel pixel, double red, double green, double blue, int tolerance = 3) {
  const auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  return std::abs(pixel.red - channel(red)) <= tolerance && std::abs(pixel.green - channel(green)) <= tolerance &&
         std::abs(pixel.blue - channel(blue)) <= tolerance;
}
bool near(PageRaster::Pixel pixel, const Color& color, int tolerance = 3) {
  return near(pixel, color.red, color.green, color.blue, tolerance);
}

// Names that poppler gives back whole (no ligatures).
const char* const kLateNames[] = {"هند سالم الزهراني", "خالد يوسف الغامدي", "نورة"};

// Names repeat after three entries, so a search for a name is unambiguous only up to a count of 3.
// Minutes rise from 61 by one per entry, which makes the third entry 63.
std::vector<ReportLateEntry> lateEntries(std::size_t count) {
  std::vector<ReportLateEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    entries.emplace_back(nlohmann::json{{"name", kLateNames[i % 3]}, {"minutes", 61 + i}});
  }
  return entries;
}

// A solid black PNG of the size, read back through the renderer's image reader.
platform::RasterImage blackImage(const test::TempDir& dir, int width, int height) {
  const auto file = dir / ("black-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
  return platform::RasterImage::read(test::writeOneColourPng(file, width, height, {0, 0, 0, 1}));
}

// The fixture is built anew for each test, so ink from one test cannot disturb another's raster
// checks.
class PageDecorations : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  test_support::OnePagePdf page_;
};

TEST_F(PageDecorations, IdentityBandCellsRunFromTheRight) {
  const std::vector<ReportBadge> cells = {{"الموظف", "هند سالم الزهراني", "", "blue", ""},
                                          {"السجل المدني", "1000000001", "", "blue", ""},
                                          {"المسمى", "معلم", "", "blue", ""},
                                          {"الشهر", "2025-09", "", "blue", ""}};
  const double top = 697.89, x = 20, width = 555.28;
  EXPECT_DOUBLE_EQ(pdf::drawIdentityCard(page_.context(), fonts_, cells, x, width, top), top - 45);
  // The empty band is called at 300, well below the real one, so that the ink count at the end of
  // this test can show that it left nothing there.
  EXPECT_EQ(pdf::drawIdentityCard(page_.context(), fonts_, {}, x, width, 300), 300);
  page_.keepSample("identity-band");

  const auto reader = page_.reader();
  const double quarter = width / 4;
  // (Texts that poppler gives back whole: it reverses ligatures such as lam-alef in right-to-left lines.)
  const char* values[] = {"هند سالم الزهراني", "1000000001", "معلم", "2025-09"};
  for (int i = 0; i < 4; ++i) {
    const auto found = reader.find(0, values[i]);
    ASSERT_TRUE(found) << values[i];
    // Mirrors the drawing order: value 0 is expected in the rightmost quarter, value 3 in the
    // leftmost.
    const double cellX = x + (3 - i) * quarter;
    EXPECT_GT(found->minX(), cellX) << values[i];
    EXPECT_LT(found->maxX(), cellX + quarter) << values[i];
    // The value box starts 7 points above the band's bottom and is 19 high, so its upper edge lies
    // at 26.
    EXPECT_LT(found->maxY(), top - 45 + 26) << values[i];  // values in the lower part
  }
  const auto label = reader.find(0, "الموظف");
  ASSERT_TRUE(label);
  EXPECT_GT(label->minX(), x + 3 * quarter);
  // The label box begins at top - 22; the check allows two points more for descending strokes.
  EXPECT_GT(label->minY(), top - 24);

  const auto raster = page_.raster(4);
  EXPECT_TRUE(near(raster.at({x + 8, top - 40}), 0.141, 0.392, 0.455));  // band fill
  // Separators at the three inner boundaries only (alpha 0.7 over the band).
  const double mixed[] = {0.7 * 0.67 + 0.3 * 0.141, 0.7 * 0.83 + 0.3 * 0.392, 0.7 * 0.85 + 0.3 * 0.455};
  for (int i = 1; i < 4; ++i) {
    // Sampled at the band's half height, where the separators run. The tolerance is wide because a
    // line only 0.75 points thick may share its pixels with the band behind it.
    EXPECT_TRUE(near(raster.at({x + i * quarter, top - 22.5}), mixed[0], mixed[1], mixed[2], 16)) << i;
  }
  EXPECT_EQ(raster.countInked({0, 0, platform::kA4Width, 299}), 0);  // the empty band drew nothing
}

TEST_F(PageDecorations, OneIdentityCellSpansTheBandWithoutSeparator) {
  const std::vector<ReportBadge> cells = {{"الشهر", "هند سالم الزهراني", "", "blue", ""}};
  pdf::drawIdentityCard(page_.context(), fonts_, cells, 20, 555.28, 700);
  const auto found = page_.reader().find(0, "هند سالم الزهراني");
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->midX(), 20 + 555.28 / 2, 2);
  const auto raster = page_.raster(4);
  // The scan runs at half height, where a separator would be, and its step of 0.25 is finer than
  // the 0.75 line width, so a line cannot slip between two samples.
  for (double x = 30; x < 560; x += 0.25) {
    if (x > 200 && x < 380) continue;                                    // the centred texts
    ASSERT_TRUE(near(raster.at({x, 677.5}), 0.141, 0.392, 0.455)) << x;  // band fill, no separator
  }
}

TEST_F(PageDecorations, LateTimesInHoursAndMinutes) {
  EXPECT_EQ(pdf::lateTimeText(135), "2 ساعة و15 دقيقة (135 د)");
  EXPECT_EQ(pdf::lateTimeText(0), "0 ساعة و0 دقيقة (0 د)");
  EXPECT_EQ(pdf::lateTimeText(60), "1 ساعة و0 دقيقة (60 د)");
  EXPECT_EQ(pdf::lateTimeText(100000), "1666 ساعة و40 دقيقة (100000 د)");
}

TEST_F(PageDecorations, LatePanelListsRightColumnFirstWithStripedSecondRow) {
  // Three entries fill one row and half of the next, which covers both columns and the striped
  // second row.
  const auto entries = lateEntries(3);
  const double top = 400, width = platform::kA4Width, margin = 20;
  pdf::drawDailyLateDetails(page_.context(), fonts_, entries, width, top, margin);
  page_.keepSample("late-details");
  const double panelWidth = width - 2 * margin;
  const double columnWidth = (panelWidth - 24) / 2;
  const double height = 75 + 2 * 15.5;
  const auto reader = page_.reader();
  const auto first = reader.find(0, kLateNames[0]);
  const auto second = reader.find(0, kLateNames[1]);
  const auto third = reader.find(0, kLateNames[2]);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_TRUE(third);
  EXPECT_GT(first->minX(), margin + 12 + columnWidth);   // right column
  EXPECT_LT(second->maxX(), margin + 12 + columnWidth);  // left column
  EXPECT_GT(third->minX(), margin + 12 + columnWidth);
  EXPECT_NEAR(first->midY(), second->midY(), 0.5);
  EXPECT_LT(third->maxY(), first->minY());
  // The third entry's minutes, 61 + 2, appear as the total in brackets.
  EXPECT_TRUE(reader.contains(0, "63"));

  const auto raster = page_.raster(4);
  const Color fill = pdf::toneFill("purple");
  EXPECT_TRUE(near(raster.at({margin + 6, top - height + 6}), fill));                                  // the panel
  // Two points inside the column lies left of the time text, which starts at 4, so the sample
  // meets the background and not a glyph.
  EXPECT_TRUE(near(raster.at({margin + 12 + columnWidth + 2, top - 65 - 2 * 15.5 + 7}), pdf::white));  // stripe
  EXPECT_TRUE(near(raster.at({margin + 12 + columnWidth + 2, top - 65 - 15.5 + 7}), fill));  // first row: none
  EXPECT_EQ(raster.countInked({0, 0, platform::kA4Width, top - height - 1}), 0);
}

TEST_F(PageDecorations, LatePanelNeedsRoomAboveNinetyTwo) {
  const auto entries = lateEntries(24);
  // 24 entries: 12 rows, 75 + 186 = 261 points.
  EXPECT_NO_THROW(pdf::drawDailyLateDetails(page_.context(), fonts_, entries, platform::kA4Width, 353, 20));
  test_support::OnePagePdf other;
  try {
    // One point lower than the call that fits: 352 - 261 = 91, just under the limit of 92.
    pdf::drawDailyLateDetails(other.context(), fonts_, entries, platform::kA4Width, 352, 20);
    ADD_FAILURE() << "no failure";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::invalidDocument);
  }
  // Shows that the room check comes before any drawing.
  EXPECT_EQ(other.raster(1).countInked({0, 0, platform::kA4Width, platform::kA4Height}), 0);
  // One entry: a panel of 90.5 points.
  test_support::OnePagePdf one;
  // A single entry still takes a full row: 75 + 15.5 = 90.5.
  pdf::drawDailyLateDetails(one.context(), fonts_, lateEntries(1), platform::kA4Width, 300, 20);
  const auto inked = one.raster(4).inkedBounds({0, 0, platform::kA4Width, platform::kA4Height}, 250);
  ASSERT_TRUE(inked);
  EXPECT_NEAR(inked->minY(), 300 - 90.5, 0.6);
}

TEST_F(PageDecorations, ApprovalImagesScaleToTheirBoxAndCentre) {
  test::TempDir dir;
  // The wide image is reduced until its width fits; the small one is enlarged until its height
  // fits, which covers both scaling directions and both limiting sides.
  const auto wide = blackImage(dir, 400, 100);
  const auto small = blackImage(dir, 20, 20);
  pdf::drawApprovalImage(page_.context(), &wide, 200, 600, 91, 43);
  pdf::drawApprovalImage(page_.context(), &small, 400, 600, 91, 43);
  pdf::drawApprovalImage(page_.context(), nullptr, 300, 300, 91, 43);
  // A width of 0 makes the scale 0 and a width of -10 makes it -0.5; both are turned away before
  // the image is drawn.
  pdf::drawApprovalImage(page_.context(), &small, 300, 200, 0, 43);    // an empty box: nothing
  pdf::drawApprovalImage(page_.context(), &small, 300, 100, -10, 43);  // nor an inverted one
  page_.keepSample("approval-images");
  const auto raster = page_.raster(8);
  const auto a = raster.inkedBounds({100, 590, 200, 60}, 128);
  const auto b = raster.inkedBounds({330, 590, 140, 60}, 128);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->width, 91, 0.2);
  EXPECT_NEAR(a->height, 22.75, 0.2);
  EXPECT_NEAR(a->minX(), 200 - 45.5, 0.2);
  // The scale is 0.2275, so the height is 22.75 and half of the remaining 20.25 points lies below
  // the image.
  EXPECT_NEAR(a->minY(), 600 + 10.125, 0.2);
  EXPECT_NEAR(b->width, 43, 0.2);
  EXPECT_NEAR(b->height, 43, 0.2);
  EXPECT_NEAR(b->minY(), 600, 0.2);
  // The null, empty and inverted calls were placed at y 300, 200 and 100, so this one count covers
  // all three.
  EXPECT_EQ(raster.countInked({0, 0, platform::kA4Width, 500}), 0);
}

}  // namespace
}  // namespace quorvel::report
