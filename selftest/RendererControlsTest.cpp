#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "platform/PdfSurface.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "selftest/ControlSupport.h"
#include "selftest/RendererControls.h"
#include "tests/support/TestSupport.h"

namespace quorvel::selftest {
namespace {

namespace fs = std::filesystem;
namespace pdf = report::NativeReportPDF;
using report::NativePDFError;

// Points the caches folder into a temporary folder for the life of the fixture.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CACHE_HOME");
    if (old != nullptr) oldCache_ = old;
    ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
  }
  void TearDown() override {
    if (oldCache_) {
      ::setenv("XDG_CACHE_HOME", oldCache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }
  std::vector<std::string> checkFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(pdfCheckFolder())) names.push_back(entry.path().filename());
    return names;
  }

  test::TempDir cache_;
  std::optional<std::string> oldCache_;
  pdf::ReportFonts fonts_ = report::test_support::shippedFonts();
};

const std::vector<std::string> kSummaryMarkers = {
    "INSET_PANEL_NO_BLACK_EDGE_OK", "DURATION_ONLY_CLOCK_CELL_OK", "PERMISSION_CELL_INK_METRICS_OK",
    "DAILY_ALL_COLUMNS_MEASURE_OK", "DAILY_PERMISSION_FLOW_OK",    "RANKING_ARABIC_HEIGHT_OK",
    "UNIFIED_CARD_IDENTITY_OK",     "SUMMARY_CENTERED_LINE_OK",    "SUMMARY_VECTOR_CARDS_OK"};

TEST_F(ControlsTest, CardTextRasterPassesWithItsMarkersInOrderAndRemovesItsFolder) {
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(verifyCardTextRaster(fonts_));
  const std::vector<std::string> lines = platform::outputLines(::testing::internal::GetCapturedStdout());
  std::vector<std::string> expected = {"PDF_IMPORT_AUDIT_COLUMNS_OK", "PDF_COMPACT_ARABIC_CELL_OK",
                                       "PDF_ABSENCE_REVIEW_LAYOUT_OK", "PDF_NO_SILENT_TABLE_CLIP_GUARD_OK"};
  expected.insert(expected.end(), kSummaryMarkers.begin(), kSummaryMarkers.end());
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(fs::is_directory(pdfCheckFolder()));
  EXPECT_EQ(checkFolderEntries(), std::vector<std::string>{});
  // The controls drew with the fonts they were given: the card font check left its medium face there.
  EXPECT_EQ(fonts_.cardFontCache().count("8.0-550"), 1u);
}

// The daily flow control also guards the text layer: isolate marks around clock intervals once drew as
// zero-advance space glyphs over the next digit, and poppler then read "09:00" as " 9:00".
TEST_F(ControlsTest, SummaryCardsLeaveTheirTestFilesAndDailyFlowHasFourSearchablePages) {
  const test::TempDir folder;
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(verifySummaryVectorCards(fonts_, folder.path()));
  EXPECT_EQ(platform::outputLines(::testing::internal::GetCapturedStdout()), kSummaryMarkers);
  for (const char* name : {"summary-vector-icons.pdf", "summary-centered-probes.pdf", "ranking-arabic-height.pdf",
                           "daily-permission-flow.pdf"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  }
  const platform::PdfReader daily(folder / "daily-permission-flow.pdf");
  EXPECT_EQ(daily.pageCount(), 4);
  EXPECT_TRUE(daily.find(2, "QAWRAP40"));
  EXPECT_TRUE(daily.find(3, "QASELECT40"));
  EXPECT_TRUE(daily.find(0, "10:45"));
  EXPECT_TRUE(daily.find(1, "12:40"));
}

TEST(RefusalProbe, PassesOnlyOnTheRefusalItExpects) {
  EXPECT_NO_THROW(expectRefusal([] { throw NativePDFError::unreadableTableText(); }));
  // A text that fits is a failed probe, not a pass.
  try {
    expectRefusal([] {});
    ADD_FAILURE();
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::invalidOutput);
  }
  // Any other refusal goes on unchanged.
  try {
    expectRefusal([] { throw NativePDFError::cardTextOverflow("field"); });
    ADD_FAILURE();
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error, NativePDFError::cardTextOverflow("field"));
  }
  EXPECT_THROW(expectRefusal([] { throw std::runtime_error("other"); }), std::runtime_error);
  EXPECT_TRUE(wasRefused([] { throw NativePDFError::unreadableTableText(); }));
  EXPECT_FALSE(wasRefused([] {}));
}

TEST(PixelRule, DarkMeansEveryColourByteAtMost204) {
  const std::vector<std::pair<std::array<std::uint8_t, 4>, bool>> cases = {
      {{204, 204, 204, 255}, true},  {{205, 204, 204, 255}, false}, {{204, 205, 204, 255}, false},
      {{204, 204, 205, 255}, false}, {{0, 0, 0, 0}, true},          {{204, 204, 204, 0}, true}};
  for (const auto& [pixel, dark] : cases) EXPECT_EQ(isDarkPixel(pixel.data()), dark);
}

TEST(PageRasterLayout, BlueGreenRedAlphaWithTheTopRowFirstOnWhite) {
  const test::TempDir folder;
  const fs::path file = folder / "page.pdf";
  {
    platform::PdfSurface surface(file, 596, 84);
    // A pure red square in the page's top-left corner (page y up: 74 to 84).
    surface.context().fillRect(platform::Rect{0, 74, 10, 10}, platform::Rgba{1, 0, 0, 1});
    surface.finish();
  }
  const platform::PageRaster bitmap(file, 0, 1);
  EXPECT_EQ(bitmap.documentPageCount(), 1);
  EXPECT_EQ(bitmap.width(), 596);
  EXPECT_EQ(bitmap.height(), 84);
  EXPECT_GE(bitmap.bytesPerRow(), 2384u);
  const std::uint8_t* red = pixelAt(bitmap, 5, 5);
  EXPECT_EQ(red[0], 0);    // blue
  EXPECT_EQ(red[1], 0);    // green
  EXPECT_EQ(red[2], 255);  // red
  EXPECT_EQ(red[3], 255);  // alpha
  const std::uint8_t* background = pixelAt(bitmap, 5, 80);
  EXPECT_EQ(background[0], 255);
  EXPECT_EQ(background[2], 255);
  EXPECT_EQ(countDarkPixels(bitmap, 0, 596, 0, 84), 0);  // red is not dark: its blue and green are, red is not
  const platform::PageRaster scaled(file, 0, 3);
  EXPECT_EQ(scaled.width(), 1788);
  EXPECT_EQ(scaled.height(), 252);
}

}  // namespace
}  // namespace quorvel::selftest
