// The render entry and the page frame, in process: real requests rendered into real folders, the PDFs read
// back with poppler as text and as rasters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/FileIO.h"
#include "platform/FileOperations.h"
#include "platform/UnicodeText.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/Report.h"
#include "report/ReportRender.h"

namespace quorvel::report {
namespace {

namespace fs = std::filesystem;
namespace pdf = NativeReportPDF;
using nlohmann::json;
using platform::PageRaster;
using platform::PdfReader;
using platform::Rect;

fs::path shippedFont() { return test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"; }
fs::path shippedLogo() { return test::builtWebFolder() / "assets/ministry-mark.png"; }

// A PNG of one colour.
void writePng(const fs::path& file, int width, int height, double red, double green, double blue) {
  test::writeOneColourPng(file, width, height, {red, green, blue, 1});
}

json tablePage(bool signatures = true) {
  return {{"headers", {"م", "الاسم"}}, {"rows", json::array({{"1", "سارة"}})}, {"showSignatures", signatures}};
}

json request(json pages, std::string orientation = "portrait") {
  return {{"title", "Report QA تقرير"},
          {"subtitle", "اختبار"},
          {"kind", "daily"},
          {"orientation", orientation},
          {"pages", std::move(pages)}};
}

Report reportOf(const json& object) {
  auto made = Report::from(object);
  if (!made) throw std::runtime_error("request refused by the model");
  return std::move(*made);
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The output folder sits inside a work folder, so the approvals folder beside it is the test's own.
class ReportRender : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(out_); }
  fs::path render(const json& object, std::optional<fs::path> logo = shippedLogo()) {
    return pdf::render(reportOf(object), shippedFont(), logo, out_);
  }
  // Renders a request the renderer must refuse; returns the error, and checks the folder stayed empty.
  NativePDFError refused(const json& object, std::optional<fs::path> logo = shippedLogo()) {
    try {
      render(object, std::move(logo));
    } catch (const NativePDFError& error) {
      EXPECT_TRUE(entriesOf(out_).empty());
      return error;
    }
    ADD_FAILURE() << "rendered";
    return NativePDFError::invalidOutput();
  }

  test::TempDir work_;
  fs::path out_ = work_ / "out";
};

TEST_F(ReportRender, PortraitAndLandscapePagesAreA4AndTheOnlyFileLeftIsTheReport) {
  for (const auto& [orientation, width, height] :
       {std::tuple{"portrait", 595.28, 841.89}, std::tuple{"landscape", 841.89, 595.28}}) {
    const fs::path file = render(request(json::array({tablePage(), tablePage(false), tablePage()}), orientation));
    EXPECT_EQ(file.parent_path(), out_);
    EXPECT_EQ(entriesOf(out_), std::vector<std::string>{file.filename().string()});
    const PdfReader reader(file);
    ASSERT_EQ(reader.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
      EXPECT_NEAR(reader.mediaBox(page).width, width, 0.01) << orientation;
      EXPECT_NEAR(reader.mediaBox(page).height, height, 0.01) << orientation;
    }
    EXPECT_GT(*platform::regularFileSize(file), 5000u);
    fs::remove(file);
  }
}

TEST_F(ReportRender, FrameTextsAreSearchableInTheirBoxes) {
  json object = request(json::array());
  for (int i = 0; i < 12; ++i) {
    json page = tablePage();
    if (i == 1) page["dailySubtitle"] = "يوم مميز";
    object["pages"].push_back(page);
  }
  object["school"] = "مدرسة النور";
  object["attendanceOfficer"] = "هدى سالم";
  const PdfReader reader(render(object));
  const double H = 841.89;
  // Title: case-sensitive search, inside the title box.
  const auto title = reader.find(0, "Report QA");
  ASSERT_TRUE(title);
  EXPECT_GT(title->minY(), H - 107 - 1);
  EXPECT_LT(title->maxY(), H - 82 + 1);
  EXPECT_FALSE(reader.contains(0, "report qa"));
  // Arabic texts are read from their boxes (poppler's search misses some Arabic words, see the text-layer
  // notes; its layout text is reliable).
  const auto inBox = [&](int page, const Rect& box, std::string_view text) {
    return reader.textIn(page, box).find(text) != std::string::npos;
  };
  const double W = 595.28;
  const Rect education{W / 2 - 184, H - 38, 175, 17};
  const Rect school{W / 2 - 184, H - 57, 175, 17};
  const Rect subtitle{23, H - 129, W - 46, 19};
  EXPECT_TRUE(inBox(0, school, "مدرسة النور"));
  EXPECT_TRUE(inBox(0, education, "إدارة التعليم"));
  EXPECT_FALSE(reader.pageText(0).find("اسم المدرسة") != std::string::npos);
  // The page's own subtitle replaces the report's on its page only.
  EXPECT_TRUE(inBox(1, subtitle, "يوم ")) << reader.textIn(1, subtitle);
  EXPECT_FALSE(inBox(1, subtitle, "اختبار"));
  EXPECT_TRUE(inBox(2, subtitle, "اختبار"));
  // Signature block: officer's name on the right, the empty principal as a line of underscores on the left.
  const double B = 0.39 * W;
  EXPECT_TRUE(inBox(0, {W - B - 16, 58, B, 17}, "هدى سالم"));
  EXPECT_TRUE(inBox(0, {W - B - 16, 76, B, 16}, "كورفل"));
  EXPECT_TRUE(inBox(0, {16, 58, B, 17}, "________________"));
  EXPECT_TRUE(inBox(0, {16, 76, B, 16}, "المدرسة"));
  // Page number line of page 7: "7 من 12" in the footer strip at the left.
  const std::string footer = reader.textIn(6, {24, 17, 115, 12.2});
  EXPECT_NE(footer.find("من"), std::string::npos) << footer;
  EXPECT_NE(footer.find("12"), std::string::npos) << footer;
  EXPECT_NE(footer.find('7'), std::string::npos) << footer;
}

TEST_F(ReportRender, RasterShowsTheBandsAndNothingBelowTheSignatureFloor) {
  json object = request(json::array({tablePage(false), tablePage(true)}));
  const fs::path file = render(object);
  for (int page = 0; page < 2; ++page) {
    const PageRaster raster(file, page, 2);
    const double W = 595.28;
    const double H = 841.89;
    for (const platform::Point band : {platform::Point{10, H - 10}, {W - 10, H - 60}, {W - 10, 5}, {W / 2, 10}}) {
      const auto pixel = raster.at(band);
      EXPECT_NEAR(pixel.red, 9, 3) << band.x << "," << band.y;  // navy: sRGB 0.036, 0.215, 0.267
      EXPECT_NEAR(pixel.green, 55, 3);
      EXPECT_NEAR(pixel.blue, 68, 3);
    }
    const auto accent = raster.at({W / 2, 27.2});  // the middle of the footer accent line is mint
    EXPECT_NEAR(accent.green, 191, 12);
    EXPECT_GT(accent.green, accent.red + 100);
    // Between the footer line and the body floor only the signature block may draw.
    const Rect belowBody{0, 28.5, W, 86 - 28.5};
    if (page == 0) {
      EXPECT_EQ(raster.countInked(belowBody), 0);
    } else {
      EXPECT_GT(raster.countInked({16, 58, 232, 34}), 0);  // principal's label and line
    }
  }
}

TEST_F(ReportRender, LongestNamesShrinkAndStayInsideTheirBoxes) {
  std::string name;
  for (int i = 0; i < 110; ++i) name += i % 7 == 6 ? " " : "م";
  json object = request(json::array({tablePage()}));
  object["attendanceOfficer"] = name;
  object["principal"] = name;
  object["school"] = name;
  const fs::path file = render(object);
  const PageRaster raster(file, 0, 3);
  const double W = 595.28;
  const double B = 0.39 * W;
  // Each name box is 17 pt high with 0.35 pt of clip inset at the sides; the names are inked in it and
  // nowhere in the gap between the two columns.
  for (const Rect box : {Rect{W - B - 16, 58, B, 17}, Rect{16, 58, B, 17}}) {
    const auto ink = raster.inkedBounds(box.insetBy(-6, 0), 150);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->minX(), box.minX() - 0.5);
    EXPECT_LE(ink->maxX(), box.maxX() + 0.5);
  }
  EXPECT_EQ(raster.countDarkerThan({16 + B + 1, 58, W - 2 * B - 34, 17}, 150), 0);
}

TEST_F(ReportRender, ApprovalImagesComeFromTheFolderBesideTheOutputFolder) {
  const fs::path approvals = work_ / "Approvals";
  fs::create_directory(approvals);
  writePng(approvals / "stamp.png", 200, 200, 0.4, 0, 0);
  writePng(approvals / "attendance.png", 400, 100, 0, 0, 1);
  test::writeText(approvals / "manager.png", "not an image");  // unreadable: left out without error
  const fs::path file = render(request(json::array({tablePage()})));
  const PageRaster raster(file, 0, 2);
  const double W = 595.28;
  const double B = 0.39 * W;
  // Stamp: 43 × 43 points (square, the height limits it), centred at W / 2 between y 33 and 76.
  const auto stamp = raster.inkedBounds({W / 2 - 50, 30, 100, 48}, 110);
  ASSERT_TRUE(stamp);
  EXPECT_NEAR(stamp->width, 43, 1.5);
  EXPECT_NEAR(stamp->midX(), W / 2, 1);
  EXPECT_NEAR(raster.at({W / 2, 54.5}).red, 102, 2);
  // Officer's signature: 4:1 picture, width limited to min(0.77 B, 112) = 112, centred on its column.
  const auto blue = raster.at({W - B / 2 - 16, 34 + 11.5});
  EXPECT_EQ(blue.blue, 255);
  EXPECT_EQ(blue.red, 0);
  // Nothing where the principal's signature would stand.
  EXPECT_EQ(raster.countDarkerThan({B / 2 + 16 - 50, 36, 100, 10}, 200), 0);
}

TEST_F(ReportRender, LogoNeedsTwoHundredFortyPixelsPerInchAtItsHeight) {
  const fs::path small = work_ / "small.png";
  const fs::path enough = work_ / "enough.png";
  writePng(small, 500, 123, 0.2, 0.4, 0.6);
  writePng(enough, 1, 124, 0.2, 0.4, 0.6);
  EXPECT_EQ(refused(request(json::array({tablePage()})), small).kind(), NativePDFError::Case::missingLogo);
  EXPECT_EQ(refused(request(json::array({tablePage()})), work_ / "none.png").kind(), NativePDFError::Case::missingLogo);
  test::writeText(work_ / "text.png", std::string(4000, 'x'));
  EXPECT_EQ(refused(request(json::array({tablePage()})), work_ / "text.png").kind(), NativePDFError::Case::missingLogo);

  EXPECT_EQ(refused(request(json::array({tablePage()})), std::nullopt).kind(), NativePDFError::Case::missingLogo);
  // The font is looked at before the logo: a refused font with no logo at all is the font's failure.
  const fs::path unguarded = work_ / "unguarded";
  fs::create_directory(unguarded);
  fs::copy_file(shippedFont(), unguarded / "Cairo-Variable.ttf");  // no marker file beside it
  try {
    pdf::render(reportOf(request(json::array({tablePage()}))), unguarded / "Cairo-Variable.ttf", std::nullopt, out_);
    ADD_FAILURE() << "rendered with a refused font";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::missingCairo);
  }

  EXPECT_NO_THROW(render(request(json::array({tablePage()})), enough));
}

TEST_F(ReportRender, FontFilesThatFailTheGuardAreRefused) {
  const fs::path copy = work_ / "fonts";
  fs::create_directory(copy);
  fs::copy_file(shippedFont(), copy / "Cairo-Variable.ttf");  // no marker file beside it
  EXPECT_THROW(
      pdf::render(reportOf(request(json::array({tablePage()}))), copy / "Cairo-Variable.ttf", shippedLogo(), out_),
      NativePDFError);
  EXPECT_TRUE(entriesOf(out_).empty());
}

// Exactly one body per page: analytics bars win over groups and the table, groups over the table; the late
// details belong to the table body alone.
TEST_F(ReportRender, EachPageDrawsExactlyOneBody) {
  json rows = json::array();
  for (int i = 0; i < 7; ++i) rows.push_back(json::array({"صف", "جدولي"}));
  const json lateEntries = json::array({{{"name", "متأخرة"}, {"minutes", 75}}});
  const json groups = json::array({{{"title", "مجموعة"}, {"tone", "red"}}});
  json everything = {{"headers", {"م", "الاسم"}},
                     {"rows", rows},
                     {"groups", groups},
                     {"lateEntries", lateEntries},
                     {"analyticsBars", json::array({{{"name", "محللة"}, {"present", 3}, {"available", true}}})}};
  json noBars = everything;
  noBars.erase("analyticsBars");
  json tableOnly = noBars;
  tableOnly.erase("groups");
  const fs::path file = render(request(json::array({everything, noBars, tableOnly})));
  const PdfReader reader(file);
  const auto has = [&](int page, std::string_view text) {
    return reader.pageText(page).find(text) != std::string::npos;
  };
  EXPECT_TRUE(has(0, "محللة"));
  EXPECT_FALSE(has(0, "مجموعة"));
  EXPECT_FALSE(has(0, "جدولي"));
  EXPECT_FALSE(has(0, "متأخرة"));
  EXPECT_TRUE(has(1, "مجموعة"));
  EXPECT_FALSE(has(1, "جدولي"));
  EXPECT_FALSE(has(1, "متأخرة"));
  EXPECT_TRUE(has(2, "جدولي"));
  EXPECT_TRUE(has(2, "متأخرة"));
}

TEST_F(ReportRender, ChartAndDashboardPagesRenderAndUnwritableChartNumbersAreRefusedWithoutAFile) {
  json analytics = tablePage();
  analytics["analyticsBars"] = json::array({{{"name", "سارة"}, {"present", 3}, {"available", true}}});
  json dashboard = {{"groups", json::array({{{"title", "الأكثر التزامًا"}}})}};
  json graphs = {{"graphs", json::array({{{"title", "بطاقة"}}})}};
  for (const json& page : {analytics, dashboard, graphs}) {
    const fs::path file = render(request(json::array({tablePage(), page})));
    EXPECT_EQ(PdfReader(file).pageCount(), 2);
    fs::remove(file);
  }
  // A count far beyond the 64-bit range: the ring would have to write it as a whole number.
  json huge = analytics;
  huge["analyticsBars"][0]["present"] = 1e300;
  huge["analyticsBars"][0]["workdays"] = 1e300;
  EXPECT_EQ(refused(request(json::array({tablePage(), huge}))).kind(), NativePDFError::Case::invalidDocument);
}

TEST_F(ReportRender, MissingOutputFolderCannotOpenThePdf) {
  try {
    pdf::render(reportOf(request(json::array({tablePage()}))), shippedFont(), shippedLogo(), work_ / "missing");
    ADD_FAILURE() << "rendered into a missing folder";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::cannotOpenPDF);
  }
  EXPECT_FALSE(fs::exists(work_ / "missing"));
}

TEST(ReportFileName, FollowsTheNamingRules) {
  const std::time_t when = 1797307605;  // 2026-12-15T04:06:45Z
  struct Case {
    json changes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"title", "Late list 10/2026: A"}, {"periodStart", "2026-10-01"}, {"periodEnd", "2026-10-31"}},
       "Late list 10-2026- A_2026-10-01_2026-10-31-2026-12-15T04-06-45Z-E621E1.pdf"},
      // A report of one day names that day once.
      {{{"title", "تقرير الحضور اليومي"}, {"periodStart", "2026-12-17"}, {"periodEnd", "2026-12-17"}},
       "تقرير الحضور اليومي_2026-12-17-2026-12-15T04-06-45Z-E621E1.pdf"},
      {{{"title", "A/B: C"}, {"periodStart", "2026-10-01"}}, "A-B- C-2026-12-15T04-06-45Z-E621E1.pdf"},
      {{{"title", std::string("a\0b\tc\x7f"
                              "d\xc2\x85"
                              "e",
                              10)}},
       "a-b-c-d-e-2026-12-15T04-06-45Z-E621E1.pdf"},
      // A period date with a line break after it is no date: the name carries no period.
      {{{"title", "A"}, {"periodStart", "2026-10-01\n"}, {"periodEnd", "2026-10-02"}},
       "A-2026-12-15T04-06-45Z-E621E1.pdf"},
      {{{"title", "A"}, {"periodStart", "2026-10-01"}, {"periodEnd", "2026-10-02\u2028"}},
       "A-2026-12-15T04-06-45Z-E621E1.pdf"},
      // Separators and the bidirectional format characters never reach the name; joiners of Arabic stay.
      {{{"title", "\u062a\u200d\u0642\u2028\u0631\u2029\u064a\u202e\u0631\u2067\u060c\u200f\u061c\u2069"},
        {"periodStart", "2026-10-01"},
        {"periodEnd", "2026-10-02"}},
       "\u062a\u200d\u0642-\u0631-\u064a-\u0631-\u060c---_2026-10-01_2026-10-02-2026-12-15T04-06-45Z-E621E1.pdf"},
  };
  for (const Case& c : cases) {
    json object = request(json::array({tablePage()}));
    object.update(c.changes);
    EXPECT_EQ(pdf::reportFileName(reportOf(object), when, "E621E1A2-0000-4000-8000-000000000000"), c.expected);
  }
}

TEST(ReportFileName, LongTitlesAreShortenedOnACharacterBoundaryToFit255Bytes) {
  // 199 characters of a letter with two marks: 6 bytes each, 1194 bytes in all.
  std::string title;
  for (int i = 0; i < 199; ++i) title += "بِّ";
  for (const json& period : {json::object(), json{{"periodStart", "2026-10-01"}, {"periodEnd", "2026-10-31"}}}) {
    json object = request(json::array({tablePage()}));
    object["title"] = title;
    object.update(period);
    const std::string name = pdf::reportFileName(reportOf(object), 0, "ABCDEF12-0000-4000-8000-000000000000");
    EXPECT_LE(name.size(), pdf::kMaxFileNameBytes);
    EXPECT_GT(name.size(), pdf::kMaxFileNameBytes - 6);
    EXPECT_TRUE(platform::isValidUtf8(name));
    const std::size_t titleBytes = name.find(period.empty() ? "-1970" : "_2026");
    ASSERT_NE(titleBytes, std::string::npos);
    EXPECT_EQ(titleBytes % 6, 0u) << "cut inside a character";
    EXPECT_EQ(name.substr(0, titleBytes), title.substr(0, titleBytes));
    EXPECT_TRUE(name.ends_with("-ABCDEF.pdf"));
  }
}

TEST(ReportFileName, RenderedReportWithTheLongestTitleIsWritten) {
  std::string title;
  for (int i = 0; i < 199; ++i) title += "بِّ";
  json object = request(json::array({tablePage()}));
  object["title"] = title;
  test::TempDir dir;
  const fs::path file = pdf::render(reportOf(object), shippedFont(), shippedLogo(), dir.path());
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(entriesOf(dir.path()).size(), 1u);
}

TEST(FinalMove, NeverReplacesAnExistingFile) {
  test::TempDir dir;
  test::writeText(dir / "partial", "new");
  test::writeText(dir / "final", "old");
  try {
    platform::moveWithoutReplacing(dir / "partial", dir / "final");
    ADD_FAILURE() << "moved over an existing file";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EEXIST);
  }
  EXPECT_EQ(test::readText(dir / "final"), "old");
  EXPECT_EQ(test::readText(dir / "partial"), "new");
}

}  // namespace
}  // namespace quorvel::report
