#include "platform/PdfSurface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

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
    pdf.nextPage(kA4Height, kA4Width);  // landscape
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
