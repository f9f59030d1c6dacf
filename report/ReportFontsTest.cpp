#include <gtest/gtest.h>

#include <sstream>

#include "platform/ChildProcess.h"

#include "report/NativeReportPDF.h"
#include "report/RendererTestSupport.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;

class ReportFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf::setResourceFolder(dir_.path());  // no face-mode file: the variable face mode
    test_support::useShippedCairo();
  }
  void TearDown() override { pdf::setResourceFolder(std::nullopt); }
  void writeFaceMode(const std::string& content) {
    std::filesystem::create_directories(dir_ / "web/assets/fonts");
    test::writeText(dir_ / "web/assets/fonts/.cairo-face-mode", content);
  }
  test::TempDir dir_;
};

TEST_F(ReportFonts, EveryTextOperationNeedsTheEmbeddedFont) {
  pdf::cardFont(9.5, true);  // cached while a font was set
  pdf::setEmbeddedCairo(nullptr);
  const auto expectMissingCairo = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const NativePDFError& error) {
      EXPECT_EQ(error.kind(), NativePDFError::Case::missingCairo);
    }
  };
  test_support::OnePagePdf page;
  auto& context = page.context();
  expectMissingCairo([] { pdf::font(12, false); });
  expectMissingCairo([] { pdf::cardFont(9.5, true); });
  expectMissingCairo([&] { pdf::text(context, "نص", {10, 10, 100, 20}, 10); });
  expectMissingCairo([&] { pdf::tableText(context, "نص", {10, 10, 100, 20}, 7.25, false, pdf::ink, true); });
  expectMissingCairo([&] { pdf::summaryText(context, "نص", {10, 10, 100, 20}, 8, 8, false, pdf::cardInk); });
  expectMissingCairo([] { pdf::summaryNoteLines("ملاحظة", 100); });
  // Nothing that needs no font fails: empty texts and empty notes.
  EXPECT_EQ(pdf::tableText(context, "", {10, 10, 100, 20}, 7.25), 0);
  EXPECT_TRUE(pdf::summaryNoteLines("", 100).empty());
}

TEST_F(ReportFonts, CacheKeysAreHundredthsOfAPointAndWeight) {
  const struct {
    double size;
    bool heavy;
    const char* key;
  } cases[] = {{12, false, "1200-0"}, {9.2, true, "920-1"}, {8.125, true, "813-1"},
               {12.004, false, "1200-0"}, {12.006, false, "1201-0"}, {7.25, false, "725-0"}};
  for (const auto& c : cases) EXPECT_EQ(pdf::cairoFontCacheKey(c.size, c.heavy), c.key) << c.size;

  const auto a = pdf::font(12, false);
  const auto b = pdf::font(12.004, false);
  const auto c = pdf::font(12.006, false);
  EXPECT_EQ(a.face, b.face);
  EXPECT_EQ(a.size, b.size);  // the cached face, size included
  EXPECT_EQ(c.size, 12.006);
  EXPECT_EQ(pdf::cairoFontCache().count("1200-0"), 1u);
  EXPECT_EQ(pdf::cairoFontCache().count("1201-0"), 1u);
}

TEST_F(ReportFonts, VariableModeTakesWeightsFromTheAxis) {
  EXPECT_EQ(pdf::font(10, false).face->weight(), 400);
  EXPECT_EQ(pdf::font(10, true).face->weight(), 750);
  EXPECT_EQ(pdf::font(10, true).face->familyName(), "Cairo");
}

TEST_F(ReportFonts, FaceModeFileSelectsTheStaticFace) {
  const struct {
    const char* content;
    bool isStatic;
  } cases[] = {{"static\n", true}, {"  static \r\n", true}, {"Static", false}, {"", false}, {"static face", false},
               {"\xff\xfe", false}};
  for (const auto& c : cases) {
    writeFaceMode(c.content);
    test_support::useShippedCairo();  // empties the cache, so the file is read again
    const auto heavy = pdf::font(10, true);
    const auto regular = pdf::font(10, false);
    if (c.isStatic) {
      EXPECT_EQ(heavy.face->styleName(), "Bold") << c.content;
      EXPECT_EQ(heavy.face->weight(), 700) << c.content;
      EXPECT_EQ(regular.face->weight(), 400) << c.content;
    } else {
      EXPECT_EQ(heavy.face->weight(), 750) << c.content;
    }
  }
}

TEST_F(ReportFonts, HeavyTextIsVisiblyHeavierInBothFaceModes) {
  for (const bool staticMode : {false, true}) {
    writeFaceMode(staticMode ? "static" : "variable");
    test_support::useShippedCairo();
    test_support::OnePagePdf page;
    const std::string text = "إجمالي أيام الحضور والغياب";
    pdf::text(page.context(), text, {40, 700, 500, 40}, 18, false);
    pdf::text(page.context(), text, {40, 600, 500, 40}, 18, true);
    page.keepSample(staticMode ? "weights-static" : "weights-variable");
    const auto raster = page.raster(3);
    const int regularInk = raster.countDarkerThan({40, 700, 500, 40}, 128);
    const int heavyInk = raster.countDarkerThan({40, 600, 500, 40}, 128);
    EXPECT_GT(regularInk, 500);
    EXPECT_GT(heavyInk, regularInk * 13 / 10) << (staticMode ? "static" : "variable");
  }
}

TEST_F(ReportFonts, ANewEmbeddedFontEmptiesTheCache) {
  const auto before = pdf::font(11, true);
  EXPECT_FALSE(pdf::cairoFontCache().empty());
  test_support::useShippedCairo();
  EXPECT_TRUE(pdf::cairoFontCache().empty());
  const auto after = pdf::font(11, true);
  EXPECT_NE(before.face, after.face);
}

TEST_F(ReportFonts, MediumCardFontIsWeight550CachedPerSize) {
  EXPECT_EQ(pdf::cardFontCacheKey(8), "8.0-550");
  EXPECT_EQ(pdf::cardFontCacheKey(9.25), "9.25-550");
  EXPECT_EQ(pdf::cardFontCacheKey(7.6), "7.6-550");
  const auto medium = pdf::cardFont(8, true);
  EXPECT_EQ(medium.face->weight(), 550);
  EXPECT_EQ(pdf::cardFont(8, true).face, medium.face);
  EXPECT_EQ(pdf::cardFontCache().count("8.0-550"), 1u);
  const auto regular = pdf::cardFont(8.5, false);
  EXPECT_EQ(regular.face, pdf::font(8.5, false).face);
  EXPECT_EQ(pdf::cardFontCache().count("8.5-550"), 0u);
}

}  // namespace
}  // namespace quorvel::report

namespace quorvel::report {
namespace {

// pdffonts lists every font of the page: the regular Cairo subsets, and the subsets cairo makes from the
// instanced (weight 750 and 550) outlines, which it names "CairoFont-<font>-<subset>". Nothing else: no
// system font is ever involved.
TEST(ReportFontsInPdf, OnlyTheCairoFontIsEmbedded) {
  pdf::setResourceFolder(std::nullopt);
  test_support::useShippedCairo();
  test_support::OnePagePdf page;
  pdf::text(page.context(), "تقرير الحضور Report 2025", {40, 760, 500, 30}, 14, true);
  pdf::text(page.context(), "الحضور والانصراف", {40, 720, 500, 30}, 12);
  pdf::summaryText(page.context(), "أيام الحضور", {40, 680, 200, 20}, 9, 8, true, pdf::cardInk);
  pdf::tableText(page.context(), "غياب بعذر", {40, 640, 200, 20}, 7.25, true);
  const auto result = platform::runChild({"/usr/bin/pdffonts", page.finish().string()});
  ASSERT_TRUE(result.succeeded()) << result.standardError;
  const auto lines = platform::outputLines(result.standardOutput);
  ASSERT_GE(lines.size(), 4u);  // header, rule, and at least two fonts
  int fonts = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string name;
    fields >> name;
    const auto plus = name.find('+');
    ASSERT_EQ(plus, 6u) << lines[i];  // a subset tag: every font is an embedded subset
    const std::string base = name.substr(plus + 1);
    EXPECT_TRUE(base.rfind("Cairo-", 0) == 0 || base.rfind("CairoFont-", 0) == 0) << lines[i];
    EXPECT_NE(lines[i].find(" yes yes yes "), std::string::npos) << lines[i];  // embedded, subset, ToUnicode
    ++fonts;
  }
  EXPECT_GE(fonts, 2);
}

}  // namespace
}  // namespace quorvel::report
