#include <gtest/gtest.h>

#include "report/RendererTestSupport.h"
#include "report/ReportPalette.h"
#include "report/SummaryIcons.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::Rect;

TEST(SummaryIcons, KeyComesFromTheTitlesWordsInRuleOrder) {
  const struct {
    const char* title;
    const char* key;
  } cases[] = {
      {"أيام التأخير", "clock"},
      {"مدة الاستئذانات الشخصية", "clock"},
      {"الاستئذانات الشخصية", "person-clock"},
      {"الاستئذانات الرسمية", "calendar-check"},
      {"إجمالي الاستئذانات", "clipboard"},
      {"أيام الغياب", "calendar"},
      {"حضور عن بُعد معتمد", "monitor"},
      {"حضور عن بعد", "monitor"},
      {"أيام الحضور", "calendar-check"},
      {"أيام العمل", "calendar-check"},
      {"", "clipboard"},
      {"Attendance", "clipboard"},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::summaryIconKey(c.title), c.key) << c.title;
}

TEST(SummaryIcons, IconsAreStrokedInsideTheirSquare) {
  test_support::OnePagePdf page;
  const Rect clock{100, 600, 14, 14}, unknown{200, 600, 14, 14}, clipboard{300, 600, 14, 14};
  pdf::drawSummaryIcon(page.context(), "clock", clock, pdf::navy);
  pdf::drawSummaryIcon(page.context(), "Clock", unknown, pdf::navy);
  pdf::drawSummaryIcon(page.context(), "clipboard", clipboard, pdf::navy);
  for (const char* key : {"calendar", "calendar-check", "person-clock", "monitor"}) {
    EXPECT_NO_THROW(pdf::drawSummaryIcon(page.context(), key, {400, 600, 14, 14}, pdf::navy));
  }
  page.keepSample("icons");
  const auto raster = page.raster(12);
  // The clock's circle has a radius of 14/3 around the centre, its stroke 0.9625 wide; the centre of
  // the hands' pivot is inked, the space between hand and ring is not.
  const double r = 14.0 / 3;
  for (const auto& [dx, dy] : {std::pair{r, 0.0}, {-r, 0.0}, {0.0, r}, {0.0, -r}}) {
    const auto p = raster.at({clock.midX() + dx, clock.midY() + dy});
    EXPECT_LT(p.red, 120) << dx << "," << dy;
  }
  EXPECT_LT(raster.at({clock.midX(), clock.midY()}).red, 120);
  EXPECT_GT(raster.at({clock.midX() - r / 2, clock.midY() - r / 2}).red, 200);
  const auto bounds = raster.inkedBounds(clock.insetBy(-5, -5));
  ASSERT_TRUE(bounds);
  EXPECT_GE(bounds->minX(), clock.minX());
  EXPECT_LE(bounds->maxX(), clock.maxX());
  // A key is matched exactly: "Clock" draws the clipboard.
  EXPECT_EQ(raster.countInked(unknown.insetBy(-3, -3)), raster.countInked(clipboard.insetBy(-3, -3)));
  // The clipboard's board (grid y 4 … 22 of 24) hangs from its clip at the top of the square.
  const auto board = raster.inkedBounds(clipboard.insetBy(-3, -3));
  ASSERT_TRUE(board);
  EXPECT_NEAR(board->maxY(), clipboard.maxY() - 14.0 * (2 - 0.825) / 24, 0.15);
  EXPECT_NEAR(board->minY(), clipboard.maxY() - 14.0 * (22 + 0.825) / 24, 0.15);
}

}  // namespace
}  // namespace quorvel::report
