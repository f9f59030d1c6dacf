/*
 * Checks the palette in two ways: tone lookups are compared with literal colours, and panels are
 * drawn on a one-page PDF whose raster is sampled at chosen points. Both panels are drawn before
 * the raster is taken, so one image serves every sample.
 */
#include <gtest/gtest.h>

#include "report/Color.h"
#include "report/RendererTestSupport.h"
#include "report/ReportPalette.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;

TEST(ReportPalette, TonesMapNamesExactly) {
  // Fills and strokes are written out as numbers, so an edit to the tone table shows up here.
  // "Green" and the empty name cover the unlisted fallback.
  const struct {
    const char* name;
    Color accent, fill, stroke;
  } cases[] = {
      {"green", pdf::green, Color::sRGB(0.9, 0.965, 0.927), Color::sRGB(0.73, 0.86, 0.78)},
      {"red", pdf::red, Color::sRGB(0.995, 0.921, 0.932), Color::sRGB(0.91, 0.78, 0.8)},
      {"gold", pdf::gold, Color::sRGB(0.998, 0.955, 0.864), Color::sRGB(0.91, 0.83, 0.68)},
      {"purple", pdf::purple, Color::sRGB(0.951, 0.924, 0.99), Color::sRGB(0.85, 0.79, 0.93)},
      {"teal", pdf::remoteTeal, Color::sRGB(0.87, 0.96, 0.95), Color::sRGB(0.61, 0.82, 0.81)},
      {"blue", pdf::badgeBlue, Color::sRGB(0.904, 0.952, 0.985), Color::sRGB(0.75, 0.85, 0.92)},
      {"Green", pdf::teal, Color::sRGB(0.904, 0.952, 0.985), Color::sRGB(0.75, 0.85, 0.92)},
      {"", pdf::teal, Color::sRGB(0.904, 0.952, 0.985), Color::sRGB(0.75, 0.85, 0.92)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pdf::tone(c.name), c.accent) << c.name;
    EXPECT_EQ(pdf::toneFill(c.name), c.fill) << c.name;
    EXPECT_EQ(pdf::toneStroke(c.name), c.stroke) << c.name;
  }
  EXPECT_TRUE(pdf::white.grey);
  EXPECT_EQ(pdf::ink, Color::sRGB(0.08, 0.23, 0.31));
}

TEST(ReportPalette, RoundedPanelsFillThenOutline) {
  test_support::OnePagePdf page;
  const platform::Rect panel{100, 600, 120, 60};
  pdf::rounded(page.context(), panel, 10, pdf::pale, pdf::navy);
  const platform::Rect plain{300, 600, 120, 60};
  pdf::rounded(page.context(), plain, 0, pdf::red);
  const auto raster = page.raster(8);
  const auto inside = raster.at({panel.midX(), panel.midY()});
  // Pale's blue is about 249 and the bare page's 255, so a tolerance of 2 tells them apart.
  EXPECT_NEAR(inside.blue, pdf::pale.blue * 255, 2);
  // The outline lies on the edge, over the fill; the rounded corner leaves the page's white outside it.
  const auto edge = raster.at({panel.midX(), panel.minY() + 0.1});
  // At 0.1 pt inside the edge the line covers the fill: navy's red is about 9, pale's about 232.
  EXPECT_LT(edge.red, 120);
  // The corner arc is centred at (110, 610); the sample (101, 601) lies about 12.7 pt away, beyond
  // the radius of 10.
  EXPECT_GT(raster.at({panel.minX() + 1, panel.minY() + 1}).red, 250);
  // A radius of 0 is a plain rectangle, corner included.
  const auto corner = raster.at({plain.minX() + 0.3, plain.minY() + 0.3});
  // Expected red is about 191 and green about 59, where bare paper would read 255.
  EXPECT_NEAR(corner.red, pdf::red.red * 255, 3);
  EXPECT_NEAR(corner.green, pdf::red.green * 255, 3);
  EXPECT_GT(raster.at({plain.minX() - 0.5, plain.minY() - 0.5}).red, 250);
}

}  // namespace
}  // namespace quorvel::report
