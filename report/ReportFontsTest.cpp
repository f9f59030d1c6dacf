/*
 * Checks which fonts the report accepts, how faces are chosen by weight and face mode, and how
 * they are cached. Most tests use a fixture that owns a temporary resource folder and the fonts
 * made over it; a test that changes the face-mode file makes new fonts afterwards, since cached
 * faces would hide the change. Weights and cache keys are read from the objects themselves, while
 * the visible difference in weight is measured on a rasterised page. The last test draws through
 * the label, card and table functions and lists the fonts of the finished PDF with the pdffonts
 * tool.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ChildProcess.h"

#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "report/ReportLabels.h"
#include "report/SummaryCards.h"
#include "report/TableCellText.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;

class ReportFontsTest : public ::testing::Test {
 protected:
  // Creates the folders first, because the temporary folder starts without them. Fonts that
  // already hold a face do not notice the new content until their next cache miss.
  void writeFaceMode(const std::string& content) {
    std::filesystem::create_directories(dir_ / "web/assets/fonts");
    test::writeText(dir_ / "web/assets/fonts/.cairo-face-mode", content);
  }
  // Must stay declared before fonts_: members are initialised in order of declaration, and the
  // initialiser of fonts_ uses this path.
  test::TempDir dir_;
  pdf::ReportFonts fonts_ = test_support::shippedFonts(dir_.path());  // no face-mode file: the variable face mode
};

TEST_F(ReportFontsTest, OnlyTheCairoFontMakesFonts) {
  // Passes only when the call throws a NativePDFError of the kind missingCairo. No error is
  // recorded as a failure, and an exception of another type leaves the lambda and fails the test.
  const auto expectMissingCairo = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const NativePDFError& error) {
      EXPECT_EQ(error.kind(), NativePDFError::Case::missingCairo);
    }
  };
  expectMissingCairo([] { pdf::ReportFonts(nullptr, std::nullopt); });
  expectMissingCairo([] { pdf::ReportFonts::load(std::make_shared<const std::string>("not a font"), std::nullopt); });
  expectMissingCairo([] { pdf::ReportFonts::load(std::make_shared<const std::string>(), std::nullopt); });

  // The render's fonts come ready: the regular face at 12 pt is already made.
  auto loaded =
      pdf::ReportFonts::load(std::make_shared<const std::string>(test_support::shippedCairoBytes()), std::nullopt);
  EXPECT_EQ(loaded.embedded().familyName(), "Cairo");
  // A single entry shows that loading makes the 12 pt regular face and no other.
  EXPECT_EQ(loaded.cairoFontCache().size(), 1u);
  EXPECT_EQ(loaded.cairoFontCache().count("1200-0"), 1u);
  EXPECT_TRUE(loaded.cardFontCache().empty());
}

TEST_F(ReportFontsTest, CacheKeysAreHundredthsOfAPointAndWeight) {
  const struct {
    double size;
    bool heavy;
    const char* key;
  } cases[] = {{12, false, "1200-0"},     {9.2, true, "920-1"},      {8.125, true, "813-1"},
               {12.004, false, "1200-0"}, {12.006, false, "1201-0"}, {7.25, false, "725-0"}};
  for (const auto& c : cases) EXPECT_EQ(pdf::cairoFontCacheKey(c.size, c.heavy), c.key) << c.size;

  const auto a = fonts_.font(12, false);
  // Has to come after the request for 12: it finds the entry "1200-0" and gets size 12 back, not
  // 12.004. In the opposite order the cached size would be 12.004.
  const auto b = fonts_.font(12.004, false);
  const auto c = fonts_.font(12.006, false);
  EXPECT_EQ(a.face, b.face);
  EXPECT_EQ(a.size, b.size);  // the cached face, size included
  EXPECT_EQ(c.size, 12.006);
  EXPECT_EQ(fonts_.cairoFontCache().count("1200-0"), 1u);
  EXPECT_EQ(fonts_.cairoFontCache().count("1201-0"), 1u);
}

TEST_F(ReportFontsTest, VariableModeTakesWeightsFromTheAxis) {
  EXPECT_EQ(fonts_.font(10, false).face->weight(), 400);
  // Regular and heavy at one size have separate keys, "1000-0" and "1000-1", so the heavy request
  // cannot be answered with the regular face.
  EXPECT_EQ(fonts_.font(10, true).face->weight(), 750);
  EXPECT_EQ(fonts_.font(10, true).face->familyName(), "Cairo");
}

TEST_F(ReportFontsTest, FaceModeFileSelectsTheStaticFace) {
  const struct {
    const char* content;
    // White space around the word is ignored, but its case counts, and a second word or an empty
    // file leaves the variable mode. The last content is not valid UTF-8 and must fall back in the
    // same way, without an error.
    bool isStatic;
  } cases[] = {{"static\n", true}, {"  static \r\n", true}, {"Static", false},
               {"", false},        {"static face", false},  {"\xff\xfe", false}};
  for (const auto& c : cases) {
    writeFaceMode(c.content);
    auto fonts = test_support::shippedFonts(dir_.path());  // nothing cached, so the file is read again
    const auto heavy = fonts.font(10, true);
    const auto regular = fonts.font(10, false);
    if (c.isStatic) {
      EXPECT_EQ(heavy.face->styleName(), "Bold") << c.content;
      // 700 is the weight of the named instance and 750 that of the axis, so the heavy weight
      // tells the two modes apart. The regular weight is 400 in both, which is why the other
      // branch checks only the heavy face.
      EXPECT_EQ(heavy.face->weight(), 700) << c.content;
      EXPECT_EQ(regular.face->weight(), 400) << c.content;
    } else {
      EXPECT_EQ(heavy.face->weight(), 750) << c.content;
    }
  }
}

TEST_F(ReportFontsTest, HeavyTextIsVisiblyHeavierInBothFaceModes) {
  for (const bool staticMode : {false, true}) {
    // Any single word other than "static" gives the variable mode, so "variable" has no special
    // meaning to the reader of the file.
    writeFaceMode(staticMode ? "static" : "variable");
    auto fonts = test_support::shippedFonts(dir_.path());
    test_support::OnePagePdf page;
    const std::string text = "إجمالي أيام الحضور والغياب";
    // The same text at the same size goes into two rectangles 100 pt apart, so each count below
    // takes in the ink of one weight only.
    pdf::text(page.context(), fonts, text, {40, 700, 500, 40}, 18, false);
    pdf::text(page.context(), fonts, text, {40, 600, 500, 40}, 18, true);
    page.keepSample(staticMode ? "weights-static" : "weights-variable");
    const auto raster = page.raster(3);
    const int regularInk = raster.countDarkerThan({40, 700, 500, 40}, 128);
    const int heavyInk = raster.countDarkerThan({40, 600, 500, 40}, 128);
    // Without this lower bound a blank regular text would let almost any heavy ink pass the
    // comparison that follows.
    EXPECT_GT(regularInk, 500);
    // Heavy ink must exceed 1.3 times the regular ink: 1000 regular pixels need more than 1300.
    // Multiplying before dividing matters, as 13 / 10 alone is 1 in integer arithmetic.
    EXPECT_GT(heavyInk, regularInk * 13 / 10) << (staticMode ? "static" : "variable");
  }
}

// Two renders never share faces: each one's fonts make their own from their own font.
TEST_F(ReportFontsTest, FontsOfAnotherRenderShareNothing) {
  const auto before = fonts_.font(11, true);
  const auto card = fonts_.cardFont(9, true);
  auto other = test_support::shippedFonts(dir_.path());
  EXPECT_TRUE(other.cairoFontCache().empty());
  EXPECT_TRUE(other.cardFontCache().empty());
  // Compares face pointers: the size, weight and font data are the same, yet each object must have
  // made its own face.
  EXPECT_NE(before.face, other.font(11, true).face);
  EXPECT_NE(card.face, other.cardFont(9, true).face);
  // The first object still returns its cached face after the other one has made its own.
  EXPECT_EQ(fonts_.font(11, true).face, before.face);
}

TEST_F(ReportFontsTest, MediumCardFontIsWeight550CachedPerSize) {
  EXPECT_EQ(pdf::cardFontCacheKey(8), "8.0-550");
  EXPECT_EQ(pdf::cardFontCacheKey(9.25), "9.25-550");
  EXPECT_EQ(pdf::cardFontCacheKey(7.6), "7.6-550");
  const auto medium = fonts_.cardFont(8, true);
  EXPECT_EQ(medium.face->weight(), 550);
  // An equal pointer shows that the second call was answered from the cache.
  EXPECT_EQ(fonts_.cardFont(8, true).face, medium.face);
  EXPECT_EQ(fonts_.cardFontCache().count("8.0-550"), 1u);
  const auto regular = fonts_.cardFont(8.5, false);
  EXPECT_EQ(regular.face, fonts_.font(8.5, false).face);
  // A card font that is not medium comes from font() and its cache, so the card cache gets no
  // entry for 8.5.
  EXPECT_EQ(fonts_.cardFontCache().count("8.5-550"), 0u);
}

}  // namespace
}  // namespace quorvel::report

namespace quorvel::report {
namespace {

// pdffonts lists every font of the page: the regular Cairo subsets, and the subsets cairo makes from the
// instanced (weight 750 and 550) outlines, which it names "CairoFont-<font>-<subset>". Nothing else: no
// system font is ever involved.
TEST(ReportFontsInPdf, OnlyTheCairoFontIsEmbedded) {
  auto shipped = test_support::shippedFonts();
  test_support::OnePagePdf page;
  pdf::text(page.context(), shipped, "تقرير الحضور Report 2025", {40, 760, 500, 30}, 14, true);
  pdf::text(page.context(), shipped, "الحضور والانصراف", {40, 720, 500, 30}, 12);
  pdf::summaryText(page.context(), shipped, "أيام الحضور", {40, 680, 200, 20}, 9, 8, true, pdf::cardInk);
  pdf::tableText(page.context(), shipped, "غياب بعذر", {40, 640, 200, 20}, 7.25, true);
  const auto result = platform::runChild({"/usr/bin/pdffonts", page.finish().string()});
  ASSERT_TRUE(result.succeeded()) << result.standardError;
  const auto lines = platform::outputLines(result.standardOutput);
  ASSERT_GE(lines.size(), 4u);  // header, rule, and at least two fonts
  int fonts = 0;
  // Starts at 2 to skip the header and the rule; the size check above makes sure that font lines
  // follow.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string name;
    fields >> name;
    const auto plus = name.find('+');
    // Stops the test when there is no tag: find would give npos, and npos + 1 wraps to 0, so the
    // whole name would pass for the base name.
    ASSERT_EQ(plus, 6u) << lines[i];  // a subset tag: every font is an embedded subset
    const std::string base = name.substr(plus + 1);
    // Both prefixes are needed, since "CairoFont-" does not begin with "Cairo-". The hyphen keeps
    // out other families whose names merely start with Cairo.
    EXPECT_TRUE(base.rfind("Cairo-", 0) == 0 || base.rfind("CairoFont-", 0) == 0) << lines[i];
    EXPECT_NE(lines[i].find(" yes yes yes "), std::string::npos) << lines[i];  // embedded, subset, ToUnicode
    ++fonts;
  }
  EXPECT_GE(fonts, 2);
}

}  // namespace
}  // namespace quorvel::report
