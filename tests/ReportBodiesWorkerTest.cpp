// The analytics chart and the rankings dashboard as the export pipeline meets them: requests of both kinds
// rendered by the PDF worker run as a child process, the PDFs read back with poppler (text and pixels), the
// dashboard's status lines in the self-test modes, and the exact refusal lines.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/RankingsDashboard.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
namespace pdf = report::NativeReportPDF;
using nlohmann::json;
using platform::Rect;

// The worker needs the font at this very place: the PdfWorker tests show that a copy put alone in
// another folder is refused before the request is read.
fs::path shippedFont() { return test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"; }
fs::path shippedLogo() { return test::builtWebFolder() / "assets/ministry-mark.png"; }

const std::string kStatusLines = "RANKING_LIST_HEADER_OK\nRANKING_COLUMNS_HEADER_OK\n";
// Only the message: the cases that expect it add the "PDF_WORKER_ERROR: " prefix and the final
// newline themselves.
const std::string kUnreadable =
    "توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف التصدير ولم يُحفظ ملف ناقص. البيانات الأصلية محفوظة.";

// The outer braces become a JSON object because every element is a pair that starts with a string.
// The parentheses in json(std::move(pages)) turn the vector into an array, so a single page still
// arrives as a list of one.
json request(std::string kind, std::string orientation, std::vector<json> pages) {
  return {{"title", "Bodies QA تقرير"},      {"subtitle", "اختبار"},
          {"kind", std::move(kind)},         {"orientation", std::move(orientation)},
          {"pages", json(std::move(pages))}, {"exportRequestId", "x-2"}};
}

// The numbers are doubles, not integers, so that the refusal cases can send values such as 1e308
// or 1e-300 through the same helper.
json employee(std::string name, double present, double absent, double permission, double workdays,
              bool available = true) {
  return {{"name", std::move(name)},  {"present", present},   {"absent", absent},
          {"permission", permission}, {"workdays", workdays}, {"available", available}};
}

// The printed percent and the ratio are independent fields: "12%" stays fixed while the ratio
// varies, so neither can be worked out from the other.
json bar(std::string name, std::string quantity = "3", double ratio = 50) {
  return {{"name", std::move(name)},         {"job", "معلمة"},   {"period", "22"},
          {"quantity", std::move(quantity)}, {"percent", "12%"}, {"ratio", ratio}};
}

json group(std::string title, std::string tone, std::vector<json> bars = {}) {
  return {{"title", std::move(title)}, {"tone", std::move(tone)}, {"bars", json(std::move(bars))}};
}

json groupsPage(std::vector<json> groups) { return {{"groups", json(std::move(groups))}}; }

// The iteration order is unspecified, so compare the result only with an empty list or a single
// name, as the tests here do.
std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Colour components run from 0 to 1 and are scaled to 0–255 before each channel is compared on its
// own. A component of 0.5 becomes 127.5, rounds to 128, and with the default tolerance accepts 116
// to 140.
bool near(const platform::PageRaster::Pixel& pixel, const report::Color& color, int tolerance = 12) {
  return std::abs(pixel.red - static_cast<int>(std::lround(color.red * 255))) <= tolerance &&
         std::abs(pixel.green - static_cast<int>(std::lround(color.green * 255))) <= tolerance &&
         std::abs(pixel.blue - static_cast<int>(std::lround(color.blue * 255))) <= tolerance;
}

// Each test gets its own temporary folder. The request file lies beside the staging folder, not in
// it, so a listing of out_ shows just what the worker left there.
class ReportBodiesWorker : public ::testing::Test {
 protected:
  // The folder must exist before the worker runs: the worker reports an output error for a missing
  // one and does not create it.
  void SetUp() override { fs::create_directory(out_); }
  // Overwrites the request file on each call, so one test can run many requests in turn. The extra
  // arguments follow the four operands.
  platform::ChildResult work(const json& object, std::vector<std::string> extra = {}) {
    test::writeText(request_, object.dump());
    std::vector<std::string> arguments = {"--pdf-worker", request_.string(), shippedFont().string(),
                                          shippedLogo().string(), out_.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    platform::ChildOptions options;
    options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    options.limits.limit = test::kWorkCeiling;
    return test::runExecutable(test::builtExecutable(), arguments, options);
  }
  // The file named by the last line ("PDF_OK:<path>") of a successful run.
  static fs::path producedFile(const platform::ChildResult& result) {
    // Takes the last line because status lines may come before it, and drops the 7 characters of
    // "PDF_OK:". Without such a line the path is empty, so check the exit status first.
    const auto lines = platform::outputLines(result.standardOutput);
    if (lines.empty() || !lines.back().starts_with("PDF_OK:")) return {};
    return lines.back().substr(7);
  }
  // Must stay declared before request_ and out_: members are initialised in declaration order, and
  // both paths are built from this one.
  test::TempDir dir_;
  fs::path request_ = dir_ / ".pdf-request.json";
  fs::path out_ = dir_ / "staging";
};

// A name that fits a landscape ranking panel only in the smaller size pair, grown a letter at a time.
std::string nameForTheSmallerSizes(double tableWidth) {
  // Measures in the test process with the same font file the worker is given, so the widths found
  // here hold for the worker's page too.
  pdf::ReportFonts fonts(platform::EmbeddedFont::fromBytes(test::readText(shippedFont())), std::nullopt);
  // The widths themselves are dropped; what counts is whether the call throws NativePDFError,
  // which is taken as "does not fit". Other exceptions pass through and fail the test.
  const auto fits = [&](const std::string& name, double nameSize, double jobSize) {
    try {
      pdf::rankingIdentityWidths(fonts, std::vector<report::ReportBar>{report::ReportBar(bar(name))}, tableWidth,
                                 nameSize, jobSize);
      return true;
    } catch (const report::NativePDFError&) {
      return false;
    }
  };
  // Grows by whole words while the next one still fits, then by single letters until the name just
  // fails at 7.25/6.5. Stopping one letter past the limit matters: 6.5 is only about 10 % smaller
  // than 7.25, so a whole word too many might not fit the smaller pair either.
  std::string name = "عبدالرحمن بن سعيد";
  while (fits(name + " عبدالرحمن", 7.25, 6.5)) name += " عبدالرحمن";
  while (fits(name, 7.25, 6.5)) name += "ن";
  // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
  EXPECT_TRUE(fits(name, 6.5, 6));
  return name;
}

TEST_F(ReportBodiesWorker, AnalyticsPagesRenderAsRingsAndLines) {
  // Three employees make the line chart. The second is unavailable and is left out of the table
  // rows, so its mark on the page cannot come from the table.
  json lines = {{"analyticsBars", json::array({employee("الأولى", 18, 2, 0, 20), employee("الثانية", 0, 0, 0, 0, false),
                                               employee("الثالثة", 12, 6, 2, 20)})},
                {"headers", {"الاسم", "الحضور"}},
                {"rows", json::array({json::array({"الأولى", "18"}), json::array({"الثالثة", "12"})})}};
  json rings = {{"analyticsBars", json::array({employee("سارة", 17, 2, 1, 20)})},
                {"badges", json::array({{{"title", "الحضور"}, {"value", "85%"}, {"tone", "green"}}})}};
  // No card is given here, so the "85%" looked for on this page has to be worked out by the
  // renderer: 17 of 20 workdays.
  json rate = {{"analyticsBars", json::array({employee("سارة", 17, 2, 1, 20)})}, {"analyticsUnit", "rate"}};
  const auto result = work(request("analytics", "portrait", {rings, lines, rate}));
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(platform::outputLines(result.standardOutput).size(), 1u) << "no dashboard, no status lines";
  const fs::path file = producedFile(result);
  const platform::PdfReader reader(file);
  ASSERT_EQ(reader.pageCount(), 3);
  // Coordinates are PDF points with y growing upwards; the content starts 144 below the page's top
  // edge, at 697.89.
  const double W = 595.28, top = 841.89 - 144;

  // Rings page under a card row 61 high: the attendance ring filled counter-clockwise from its bottom up to
  // 85 % of the circle, its value and the totals line.
  const double panelTop = top - 61 - 18, bottom = 136 + 47, height = panelTop - 43 - bottom;
  // With these sizes w3 is about 164.4 and the height 392.89, so the first two limits give about
  // 52.6 and 121.8 and the cap of 37 sets the radius.
  const double w3 = (W - 40 - 20 - 42) / 3, r = std::min({w3 * 0.32, height * 0.31, 37.0});
  const double cx = 62 + w3 / 2, cy = bottom + height * 0.55;
  const platform::PageRaster raster(file, 0, 3);
  EXPECT_TRUE(near(raster.at({cx + r, cy}), report::NativeReportPDF::green));  // a quarter turn
  EXPECT_TRUE(near(raster.at({cx - r, cy}), report::NativeReportPDF::green));  // three quarters
  // Angles along the ring start at the bottom, hence the 90 taken off: 335° becomes 245° from the
  // x axis, a point at the lower left, near the middle of the unfilled part from 306° to 360°.
  const double gap = (335.0 - 90) * std::acos(-1.0) / 180;                     // 335° along: past the 306° of the arc
  EXPECT_TRUE(near(raster.at({cx + r * std::cos(gap), cy + r * std::sin(gap)}), report::NativeReportPDF::border));
  EXPECT_NE(reader.textIn(0, {cx - w3 * 0.47, cy - 11, w3 * 0.94, 22}).find("17"), std::string::npos);
  // The decimal tells the computed total from the card's text, which is printed as "85%" just as
  // the request gave it.
  EXPECT_NE(reader.textIn(0, {20 + (W - 40) * 2 / 3, 141, (W - 40) / 3, 17}).find("85.0%"), std::string::npos);
  EXPECT_NE(reader.textIn(0, {20, top - 61, W - 40, 61}).find("85%"), std::string::npos);  // the card

  // Lines page: the companion table right of a chart of 0.46 of the content width; the unavailable
  // employee marked.
  const double chart = (W - 40) * 0.46;
  // Starts at x = 287.43, right of the chart (0.46 × 555.28 = 255.43 wide) and a gap of 12, so the
  // employee's name under the chart cannot satisfy the check.
  const std::string table = reader.textIn(1, {20 + chart + 12, 101, W - 40 - chart - 12, top - 12 - 101});
  EXPECT_NE(table.find("الثالثة"), std::string::npos) << table;
  EXPECT_NE(reader.pageText(1).find("غير متاح"), std::string::npos);
  // Rate unit: the ring shows the share of the workdays.
  EXPECT_NE(reader.pageText(2).find("85%"), std::string::npos);
  EXPECT_EQ(entriesOf(out_), std::vector<std::string>{file.filename().string()});
}

// Landscape rankings: four panels (the first at the top right), empty groups, graph cards alone, and a
// page whose long name sets its panels in the smaller sizes; status lines only with a self-test flag.
TEST_F(ReportBodiesWorker, RankingPagesRenderWithTheirStatusLinesInTheSelfTestModes) {
  // Gives panels of 396.445 by 171.64. A panel keeps 46 above its rows and 12 below them, and the
  // rest is shared by eight rows of 14.205 each.
  const double W = (841.89 - 40 - 9) / 2, H = (451.28 - 108) / 2, R = (H - 58) / 8;
  std::vector<json> eight;
  for (int j = 0; j < 8; ++j)
    eight.push_back(bar("موظفة " + std::to_string(j + 1), std::to_string(9 - j), 100 - 12 * j));
  const json four = groupsPage({group("الأكثر غيابا", "red", eight), group("الأكثر انضباطا", "green", {bar("سارة")}),
                                group("الاستئذان", "gold", {bar("منى"), bar("هند")}), group("التأخير", "purple")});
  const json empty = groupsPage({group("أ", "red"), group("ب", "teal")});
  const json graphs = {
      {"graphs", json::array({{{"title", "الحضور"}, {"value", "85%"}}, {{"title", "الغياب"}, {"value", "4"}}})}};
  // The name is fitted to the panel's width less 16, that is 380.445; if the panel geometry
  // changes, this width has to change with it.
  const json smaller = groupsPage({group("طويل", "gold", {bar(nameForTheSmallerSizes(W - 16))})});
  const json object = request("rankings", "landscape", {four, empty, graphs, smaller});

  // Neither "--pdf-self-test" nor "--pdf-acceptance-suite" can be passed: both come before the worker in the
  // dispatch order and would run their own modes; those modes' tests check these lines for their runs.
  for (const std::string flag : {""}) {
    const auto result = work(object, flag.empty() ? std::vector<std::string>{} : std::vector<std::string>{flag});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const fs::path file = producedFile(result);
    const std::string expected = flag.empty() ? ""
                                              : "EDITORIAL_RANKINGS_ROWS_OK rows=11\n" + kStatusLines +
                                                    "EDITORIAL_RANKINGS_ROWS_OK rows=0\n" + kStatusLines +
                                                    "EDITORIAL_RANKINGS_ROWS_OK rows=1\n" + kStatusLines;
    EXPECT_EQ(result.standardOutput, expected + "PDF_OK:" + file.string() + "\n") << flag;
    const platform::PdfReader reader(file);
    // The page with the long name is checked by its presence alone: a name too wide at both size
    // pairs would have ended the run with a layout error.
    ASSERT_EQ(reader.pageCount(), 4);
    const platform::PageRaster raster(file, 0, 2);
    // Panels run from right to left, then down. k / 2 is meant as integer division: k = 3 gives
    // row 1 and the left column, with its lower edge at 451.28 − 343.28 − 9 = 99.
    const auto panel = [&](int k) {
      const double row = k / 2;
      return Rect{k % 2 == 0 ? 20 + W + 9 : 20, 451.28 - (row + 1) * H - row * 9, W, H};
    };
    const std::vector<std::string> tones = {"red", "green", "gold", "purple"};
    for (int k = 0; k < 4; ++k) {
      const Rect p = panel(k);
      // The purple group has no bars, so this also shows that an empty panel gets its tone.
      EXPECT_TRUE(near(raster.at({p.minX() + 3, p.minY() + 30}), pdf::toneFill(tones[k]), 8)) << k;
    }
    EXPECT_NE(reader.textIn(0, {panel(0).minX(), panel(0).maxY() - 14, W, 12}).find("غيابا"), std::string::npos);
    EXPECT_NE(reader.textIn(0, {panel(1).minX(), panel(1).maxY() - 14, W, 12}).find("انضباطا"), std::string::npos);
    // The eighth row of the first panel, its number badge at the right edge, 14.205 pt rows.
    const Rect badge{panel(0).maxX() - 26, panel(0).maxY() - 46 - 8 * R + (R - 11) / 2, 16, 11};
    // The narrow rectangle matters: the eighth name also contains an 8, while that row's quantity
    // is 9 − 7 = 2.
    EXPECT_NE(reader.textIn(0, badge).find("8"), std::string::npos);
    EXPECT_NE(reader.pageText(1).find("نتيجة المفاضلة"), std::string::npos);
    EXPECT_NE(reader.textIn(2, {20, 451.28 - 50, 841.89 - 40, 50}).find("الغياب"), std::string::npos);
    // From 52 below the content top down to y = 100 nothing may be inked, so a page with graphs
    // alone draws no empty panels.
    EXPECT_EQ(platform::PageRaster(file, 2, 1).countInked({20, 100, 841.89 - 40, 451.28 - 52 - 100}), 0);
    fs::remove(file);
  }
}

TEST_F(ReportBodiesWorker, RefusalsCarryTheirLinesAndLeaveNoFile) {
  std::string overflowing = "عبدالرحمن";
  for (int i = 0; i < 14; ++i) overflowing += " عبدالرحمن";
  json tallPercent = bar("سارة");
  std::string tall = "ب";
  // All 24 marks sit on one letter, so the text stays narrow and can fail by its height alone.
  for (int i = 0; i < 12; ++i) tall += "\u0651\u064E";  // stacked marks, far taller than a row
  tallPercent["percent"] = tall;
  json wordTooLong = {{"analyticsBars", json::array({employee("سارة", 17, 2, 1, 20)})},
                      {"headers", {"الاسم", "الحضور"}},
                      {"rows", json::array({json::array({std::string(300, 'W'), "17"})})}};
  struct Case {
    std::string name;
    json request;
    std::string standardError;
  };
  // The first case puts a valid page before the bad one, so the reported page must be 2 and the
  // page already drawn must not survive as a file. Its rows and cards are 0 because groups count
  // as neither. The last three cases fail on numbers, not on space, and so end with the "output"
  // code: 5 days over 1e-300 workdays, for instance, is a ratio of 5e300.
  const std::vector<Case> cases = {
      {"names too wide at both size pairs",
       request("rankings", "portrait",
               {groupsPage({group("أ", "red")}), groupsPage({group("ب", "red", {bar(overflowing)})})}),
       "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:2\nPDF_WORKER_ERROR: تخطيط PDF يتجاوز المساحة المتاحة (rankings، صفحة 2، "
       "صفوف 0، بطاقات 0)\n"},
      {"a percent taller than its row",
       request("rankings", "portrait", {groupsPage({group("أ", "red", {tallPercent})})}),
       "PDF_TABLE_PAGE_FAILED kind=rankings page=1 rows=0\nPDF_ERROR_CODE:layout\nPDF_WORKER_ERROR: " + kUnreadable +
           "\n"},
      {"a companion cell no column can hold", request("analytics", "portrait", {wordTooLong}),
       "PDF_TABLE_CELL_FAILED row=1 column=1 header=false\nPDF_TABLE_PAGE_FAILED kind=analytics page=1 rows=1\n"
       "PDF_ERROR_CODE:layout\nPDF_WORKER_ERROR: " +
           kUnreadable + "\n"},
      {"a count of 1e308 days",
       request("analytics", "portrait", {{{"analyticsBars", json::array({employee("سارة", 1e308, 0, 0, 20)})}}}),
       "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إعداد مستند PDF\n"},
      {"the largest double as workdays of several",
       request("analytics", "landscape",
               {{{"analyticsBars",
                  json::array({employee("سارة", 1, 0, 0, 1.7976931348623157e308), employee("هند", 1, 0, 0, 2)})}}}),
       "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إعداد مستند PDF\n"},
      {"a rate over almost no workdays",
       request("analytics", "portrait",
               {{{"analyticsBars", json::array({employee("سارة", 5, 0, 0, 1e-300)})}, {"analyticsUnit", "rate"}}}),
       "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إعداد مستند PDF\n"},
  };
  // The cases share one staging folder, so a file left by one would make the later ones fail as
  // well.
  for (const Case& c : cases) {
    const auto result = work(c.request);
    EXPECT_EQ(result.exitStatus, 3) << c.name;
    EXPECT_EQ(result.standardError, c.standardError) << c.name;
    EXPECT_EQ(result.standardOutput, "") << c.name;
    EXPECT_TRUE(entriesOf(out_).empty()) << c.name;
  }
  // Negative numbers read as 0: that chart is drawn.
  const auto drawn = work(
      request("analytics", "portrait", {{{"analyticsBars", json::array({employee("سارة", -1e308, -5, 0, -20)})}}}));
  // The count of -1e308 is as large in magnitude as the one refused above, so success here shows
  // that its size is no ground for refusal once it is negative.
  EXPECT_EQ(drawn.exitStatus, 0) << drawn.standardError;
}

}  // namespace
}  // namespace quorvel
