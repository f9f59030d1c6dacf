#include <gtest/gtest.h>

#include "platform/RasterImage.h"
#include "selftest/ReleasePDFAcceptance.h"
#include "tests/support/TestSupport.h"

namespace quorvel::selftest {
namespace {

using Markers = std::vector<std::string>;

TEST(ReleasePDFAcceptance, RowMarkers) {
  const std::vector<std::pair<std::string, Markers>> cases = {
      {R"({"rows":[["QA1234","x"],["QA1234"]]})", {"QA1234"}},  // found twice, searched once
      {"QA123", {}},                                            // three digits: no marker
      {"QA12345", {"QA1234"}},                                  // the fifth digit is left over
      {"QA1234QA5678", {"QA1234", "QA5678"}},
      {"QQA0001 QAQA0002", {"QA0001", "QA0002"}},
      {"qa1234 QB1234 Q A1234", {}},  // case-sensitive and literal
      {"QA١٢٣٤", {}},                 // Arabic-Indic digits are no ASCII digits
      {"موظف QA0007", {"QA0007"}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ReleasePDFAcceptance::rowMarkers(text), expected) << text;
  }
}

// The approval test image: 160 × 80, transparent, an ellipse in 12…148 × 10…70 and a tick through
// (42, 39), (63, 23), (112, 58), y up, stroked 3 wide in sRGB 0.2/0.45/0.55.
TEST(ReleasePDFAcceptance, ApprovalTestImage) {
  test::TempDir dir;
  ReleasePDFAcceptance::writeApprovalTestImage(dir / "stamp.png");
  const auto image = platform::RasterImage::read(dir / "stamp.png");
  ASSERT_EQ(image.width(), 160);
  ASSERT_EQ(image.height(), 80);
  const std::string pixels = image.pixelBytes();
  // A pixel at (x, y) of the y-up drawing space: blue, green, red, alpha in memory.
  auto at = [&](int x, int y) {
    const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + ((79 - y) * 160 + x) * 4;
    return std::array<int, 4>{p[2], p[1], p[0], p[3]};
  };
  const std::array<int, 4> stroke = {51, 115, 140, 255};  // 0.2, 0.45, 0.55 of 255, rounded
  auto near = [](std::array<int, 4> a, std::array<int, 4> b) {
    for (int i = 0; i < 4; ++i) {
      if (std::abs(a[i] - b[i]) > 2) return false;
    }
    return true;
  };
  EXPECT_EQ(at(0, 0)[3], 0);
  EXPECT_EQ(at(159, 79)[3], 0);
  EXPECT_EQ(at(80, 40)[3], 0) << "the ellipse is not filled";
  EXPECT_TRUE(near(at(80, 69), stroke)) << "top of the ellipse";
  EXPECT_TRUE(near(at(80, 10), stroke)) << "bottom of the ellipse";
  EXPECT_TRUE(near(at(12, 39), stroke)) << "left end of the ellipse";
  EXPECT_TRUE(near(at(147, 40), stroke)) << "right end of the ellipse";
  EXPECT_TRUE(near(at(63, 22), stroke)) << "the tick's low point";
  EXPECT_TRUE(near(at(100, 49), stroke)) << "the tick's long arm";
  EXPECT_EQ(at(63, 45)[3], 0);
}

}  // namespace
}  // namespace quorvel::selftest
