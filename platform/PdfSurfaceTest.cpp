#include "platform/PdfSurface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "tests/support/TestSupport.h"

namespace quorvel::platform {
namespace {

TEST(PdfSurface, PagesKeepTheirOwnSizesAndTheYUpSpace) {
  test::TempDir dir;
  const auto file = dir / "pages.pdf";
  {
    PdfSurface pdf(file);
    // A mark in the lower-left corner of the page drawing space.
    pdf.context().fillRect({10, 10, 30, 20}, {0, 0, 0, 1});
    pdf.nextPage(kA4Height, kA4Width);                                              // landscape
    pdf.context().fillRect({kA4Height - 40, kA4Width - 30, 30, 20}, {0, 0, 0, 1});  // upper-right corner
    pdf.finish();
    EXPECT_THROW(pdf.context(), DrawingError);
  }
  const PdfReader reader(file);
  ASSERT_EQ(reader.pageCount(), 2);
  EXPECT_NEAR(reader.mediaBox(0).width, kA4Width, 0.01);
  EXPECT_NEAR(reader.mediaBox(0).height, kA4Height, 0.01);
  EXPECT_NEAR(reader.mediaBox(1).width, kA4Height, 0.01);
  EXPECT_NEAR(reader.mediaBox(1).height, kA4Width, 0.01);
  const PageRaster first(file, 0, 1), second(file, 1, 1);
  EXPECT_LT(first.at({20, 20}).red, 20);
  EXPECT_GT(first.at({20, kA4Height - 20}).red, 240);
  EXPECT_LT(second.at({kA4Height - 20, kA4Width - 20}).red, 20);
  EXPECT_GT(second.at({20, 20}).red, 240);
}

// Angles grow counter-clockwise as the page is seen (y up): from the bottom of a circle (−π/2) a quarter
// turn reaches its right side, never its left. A dash pattern leaves gaps until it is cleared.
TEST(PdfSurface, ArcsTurnCounterClockwiseInTheYUpSpaceAndDashesAreCleared) {
  test::TempDir dir;
  const auto file = dir / "arcs.pdf";
  const Point centre{150, 600};
  {
    PdfSurface pdf(file);
    DrawingContext& context = pdf.context();
    context.addArc(centre, 50, -M_PI / 2, 0);
    context.stroke({0, 0, 0, 1}, 6);
    // A three-quarter turn starting at the top: top → left → bottom → right.
    context.addArc({400, 600}, 50, M_PI / 2, 2 * M_PI);
    context.stroke({0, 0, 0, 1}, 6);
    const double dash[] = {10, 10};
    context.setDash(dash);
    context.moveTo({100, 300});
    context.lineTo({300, 300});
    context.stroke({0, 0, 0, 1}, 4);
    context.setDash({});
    context.moveTo({100, 200});
    context.lineTo({300, 200});
    context.stroke({0, 0, 0, 1}, 4);
    pdf.finish();
  }
  const PageRaster page(file, 0, 2);
  const auto inked = [&](Point p) { return page.at(p).red < 100; };
  const double d = 50 / std::sqrt(2.0);
  EXPECT_TRUE(inked({centre.x + d, centre.y - d}));   // lower right: on the quarter turn
  EXPECT_FALSE(inked({centre.x - d, centre.y - d}));  // lower left
  EXPECT_FALSE(inked({centre.x + d, centre.y + d}));  // upper right
  EXPECT_FALSE(inked({centre.x - d, centre.y + d}));  // upper left
  EXPECT_TRUE(inked({400 - d, 600 + d}));
  EXPECT_TRUE(inked({400 - d, 600 - d}));
  EXPECT_TRUE(inked({400 + d, 600 - d}));
  EXPECT_FALSE(inked({400 + d, 600 + d}));
  EXPECT_TRUE(inked({105, 300}));
  EXPECT_FALSE(inked({115, 300}));
  EXPECT_TRUE(inked({125, 300}));
  EXPECT_TRUE(inked({115, 200}));
}

// The file is written in large blocks: a document of many blocks, and one whose surface is only destroyed
// (never finished), both come out whole.
TEST(PdfSurface, BufferedWritesLeaveTheWholeDocument) {
  test::TempDir dir;
  const auto large = dir / "large.pdf";
  {
    PdfSurface pdf(large);
    for (int page = 0; page < 120; ++page) {
      if (page > 0) pdf.nextPage(kA4Width, page == 119 ? 400 : kA4Height);
      for (int i = 0; i < 300; ++i)
        pdf.context().fillRect({double(i % 20) * 25, double(i / 20) * 25, 20, 20},
                               {(i * 37 % 255) / 255.0, (page * 11 % 255) / 255.0, 0.5, 1});
    }
    pdf.finish();
  }
  EXPECT_GT(std::filesystem::file_size(large), 4u * 64 * 1024);
  const PdfReader read(large);
  EXPECT_EQ(read.pageCount(), 120);
  EXPECT_NEAR(read.mediaBox(119).height, 400, 0.01);

  const auto unfinished = dir / "unfinished.pdf";
  {
    PdfSurface pdf(unfinished);
    pdf.context().fillRect({10, 10, 30, 20}, {0, 0, 0, 1});
  }
  EXPECT_EQ(PdfReader(unfinished).pageCount(), 1);
}

TEST(PdfSurface, WriteFailuresCarryTheirErrno) {
  try {
    PdfSurface pdf("/dev/full");
    pdf.context().fillRect({10, 10, 30, 20}, {0, 0, 0, 1});
    pdf.finish();
    ADD_FAILURE() << "a full disk went unnoticed";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOSPC);
  }
  test::TempDir dir;
  try {
    PdfSurface pdf(dir / "missing/folder/out.pdf");
    ADD_FAILURE() << "a PDF was started in a missing folder";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
  test::writeText(dir / "not.pdf", "%PDF-1.5 broken");
  EXPECT_THROW(PdfReader(dir / "not.pdf"), PdfReadError);
  EXPECT_THROW(PageRaster(dir / "not.pdf", 0, 1), PdfReadError);
}

}  // namespace
}  // namespace quorvel::platform
