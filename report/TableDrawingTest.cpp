/*
 * Draws small tables with drawTable onto one-page PDFs and checks them from outside: a reader
 * gives back words with their boxes and font sizes, a raster gives the colours and lines, and
 * captured standard error plus the thrown error show how a failure is reported. Expected positions
 * come from columnWidths and planTableRows, run with the same arguments as the drawing, or from
 * plain sums such as a 28 point header plus 18 points a row. The fixture holds the fonts and one
 * page per test. A test draws everything on a page before it reads that page, and takes a further
 * OnePagePdf when it needs to draw again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/TableColumnPlan.h"
#include "report/TableDrawing.h"
#include "report/TableRowPlan.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using platform::PageRaster;
using platform::Rect;
using Rows = std::vector<std::vector<std::string>>;

// The table spans from x = 20 to 20 points short of the page's right edge, so columns are counted
// leftwards from kX + kWidth.
constexpr double kX = 20;
constexpr double kWidth = platform::kA4Width - 40;
constexpr double kTop = platform::kA4Height - 144;

// The order matters: dailyRows fills its nine cells in this order, and the tests address columns
// by index, 7 for the absence and 8 for the permission times. The captions at 2 and 3 are the ones
// planTableRows looks for when it decides by itself to measure the rows.
const std::vector<std::string> kDailyHeaders = {
    "م",      "اسم الموظفـ/ـة", "السجل المدني", "المسمى الوظيفي", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)",
    "الغياب", "وقت الاستئذان"};

const char* const kNames[] = {"محمد بن عبدالله الشهري", "فاطمة علي القحطاني", "سعد ناصر الدوسري",
                              "نورة إبراهيم العتيبي",   "خالد يوسف الغامدي",  "هند سالم الزهراني"};

// A daily table of `count` rows; every fourth row has two permission times, every fifth an absence.
Rows dailyRows(std::size_t count) {
  Rows rows;
  for (std::size_t i = 0; i < count; ++i) {
    // Counted from 0, rows 1, 5, 9 and so on carry permission times and rows 3, 8, 13 an absence,
    // so row 13 has both. A table needs at least two rows to contain stacked times and four to
    // contain an absence.
    const bool permission = i % 4 == 1;
    const bool absent = i % 5 == 3;
    rows.push_back({std::to_string(i + 1), kNames[i % 6], std::to_string(1000000000 + i), "معلم",
                    absent ? "—" : "07:0" + std::to_string(i % 10), absent ? "—" : "13:15", absent ? "—" : "00:05",
                    absent ? "غياب بدون عذر" : "",
                    permission ? "08:00 - 09:00 \u060C 10:30 - 11:0" + std::to_string(i % 10) : ""});
  }
  return rows;
}

// sRGB components 0…1 as 0…255.
bool near(PageRaster::Pixel pixel, const Color& color, int tolerance = 3) {
  // The components are scaled and rounded before comparing: tableRowShade's 0.962, 0.98 and 0.99
  // become 245, 250 and 252. The tolerance applies to each channel separately, and callers widen
  // it for thin lines and glyphs, whose edges blend with the background.
  const auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  return std::abs(pixel.red - channel(color.red)) <= tolerance &&
         std::abs(pixel.green - channel(color.green)) <= tolerance &&
         std::abs(pixel.blue - channel(color.blue)) <= tolerance;
}

// The darkest pixel (smallest channel sum) inside the area, sampled every 1/8 point.
PageRaster::Pixel darkest(const PageRaster& raster, const Rect& area) {
  // Starting from white means an area without ink gives white. Glyph edges are blended with the
  // background, so the darkest sample is the one closest to the colour the text was set in.
  PageRaster::Pixel best{255, 255, 255};
  for (double y = area.minY(); y < area.maxY(); y += 0.125) {
    for (double x = area.minX(); x < area.maxX(); x += 0.125) {
      const auto p = raster.at({x, y});
      if (p.red + p.green + p.blue < best.red + best.green + best.blue) best = p;
    }
  }
  return best;
}

// The left edges of the columns, in header order (the first column at the right).
std::vector<double> columnLefts(const std::vector<double>& widths) {
  std::vector<double> lefts;
  // The cursor starts at the table's right edge and each width is taken off before the value is
  // stored. The left edge of column c is therefore also the right edge of column c + 1, and the
  // last value is kX when the widths add up to kWidth.
  double cursor = kX + kWidth;
  for (double w : widths) lefts.push_back(cursor -= w);
  return lefts;
}

class TableDrawing : public ::testing::Test {
 protected:
  // Drawing and separate measuring within a test share these fonts, so a plan made on another page
  // has the same text heights as the table drawn on page_.
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  // Runs the call with standard error captured; returns what it wrote and the error it threw, if any.
  static std::pair<std::string, std::optional<NativePDFError>> failing(const std::function<void()>& call) {
    // Stays empty when the call succeeds, so callers assert that it is set before they look at its
    // kind. Only NativePDFError is caught here.
    std::optional<NativePDFError> error;
    ::testing::internal::CaptureStderr();
    try {
      call();
    } catch (const NativePDFError& e) {
      error = e;
    }
    return {::testing::internal::GetCapturedStderr(), error};
  }
  test_support::OnePagePdf page_;
  test_support::StreamRenderLines lines_;
};

TEST_F(TableDrawing, DailyTableCellsStandInTheirColumnsRightToLeft) {
  const Rows rows = dailyRows(32);
  const double floor = 160;
  const double bottom =
      pdf::drawTable(page_.context(), fonts_, kDailyHeaders, rows, kX, kTop, kWidth, floor, true, false, true);
  page_.keepSample("table-daily-32");
  // The plan is computed again on a page of its own, with the arguments given to drawTable, so
  // that measuring leaves page_ as the drawing made it.
  test_support::OnePagePdf measuring;
  const auto widths = columnWidths(kDailyHeaders, kWidth, true);
  const auto plan =
      planTableRows(measuring.context(), fonts_, kDailyHeaders, rows, widths, kWidth, kTop, floor, true, false, true);
  // drawTable must return the lower edge that the plan predicts: top less the header height and
  // all row heights.
  EXPECT_NEAR(bottom, kTop - plan.tableHeight(), 1e-9);
  EXPECT_GE(bottom, floor);
  const auto lefts = columnLefts(widths);

  const auto reader = page_.reader();
  // Every serial number stands in the rightmost column, on its own row.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // rowLines[0] is the lower edge of the header, so row r lies between rowLines[r] and
    // rowLines[r + 1] and its rectangle starts at the lower of the two. The inset of half a point
    // keeps text of neighbouring cells out.
    const Rect cell{lefts[0], plan.rowLines[r + 1], widths[0], plan.rowHeights[r]};
    EXPECT_EQ(reader.textIn(0, cell.insetBy(0.5, 0.5)).find(std::to_string(r + 1)), 0u) << "row " << r + 1;
  }
  // Captions and names in their columns; the columns run from right to left. (Only words that poppler gives
  // back whole: it reverses the text of ligatures such as lam-alef inside right-to-left lines.)
  const std::pair<std::size_t, const char*> captions[] = {
      {0, "م"}, {1, "اسم الموظفـ/ـة"}, {2, "السجل المدني"}, {3, "المسمى الوظيفي"}, {4, "الحضور"}, {7, "الغياب"}};
  // Half a point of play is allowed sideways, but a caption has to stand wholly above the first
  // row line, which is the header's lower edge.
  for (const auto& [c, caption] : captions) {
    const auto found = reader.find(0, caption);
    ASSERT_TRUE(found) << caption;
    EXPECT_GE(found->minX(), lefts[c] - 0.5) << caption;
    EXPECT_LE(found->maxX(), lefts[c] + widths[c] + 0.5) << caption;
    EXPECT_GT(found->minY(), plan.rowLines[0]) << caption;
  }
  for (const char* name : {"خالد يوسف الغامدي", "هند سالم الزهراني"}) {
    const auto found = reader.find(0, name);
    ASSERT_TRUE(found) << name;
    EXPECT_GE(found->minX(), lefts[1]);
    EXPECT_LE(found->maxX(), lefts[1] + widths[1]);
    // The top of a name lies below the header line, so the match comes from the body and not from
    // a caption.
    EXPECT_LT(found->maxY(), plan.rowLines[0]);
  }
  EXPECT_TRUE(reader.contains(0, "غياب بدون عذر"));
}

TEST_F(TableDrawing, PermissionTimesAreDrawnOneUnderTheOther) {
  // With three rows only the second has permission times, so 08:00 and 10:30 each occur once on
  // the page and the search is unambiguous.
  const Rows rows = dailyRows(3);
  pdf::drawTable(page_.context(), fonts_, kDailyHeaders, rows, kX, kTop, kWidth, 100, false, false, true);
  const auto widths = columnWidths(kDailyHeaders, kWidth, true);
  const auto lefts = columnLefts(widths);
  const auto reader = page_.reader();
  const auto first = reader.find(0, "08:00");
  const auto second = reader.find(0, "10:30");
  ASSERT_TRUE(first && second);
  // Each stacked time gets a part at least 10.5 points high (kClockPartFloor), so two times on
  // lines of their own are well over 8 points apart, while times sharing a line would differ by
  // about 0.
  EXPECT_GT(first->midY(), second->midY() + 8);  // the first time on top
  EXPECT_NEAR(first->midX(), second->midX(), 3);
  for (const auto& box : {*first, *second}) {
    EXPECT_GE(box.minX(), lefts[8]);
    EXPECT_LE(box.maxX(), lefts[8] + widths[8]);
  }
  // Outside measured mode the cell is one wrapped text: its times are no separate lines of their own.
  test_support::OnePagePdf plain;
  // These headers lack the captions for the civil record and the job title, and measureDailyRows
  // keeps its default of false, so planTableRows does not measure and the cell is not split into
  // parts.
  const std::vector<std::string> headers = {"م", "الاسم", "وقت الاستئذان"};
  pdf::drawTable(plain.context(), fonts_, headers, {{"1", "محمد", "08:00 - 09:00 \u060C 10:30 - 11:00"}}, kX, kTop,
                 kWidth, 100);
  const auto one = plain.reader().find(0, "08:00");
  const auto two = plain.reader().find(0, "10:30");
  ASSERT_TRUE(one && two);
  EXPECT_NEAR(one->midY(), two->midY(), 0.5);
}

TEST_F(TableDrawing, SecondAndFourthRowsAreShaded) {
  const std::vector<std::string> headers = {"م", "البيان", "القيمة"};
  const Rows rows = {{"1", "أ", "ب"}, {"2", "ج", "د"}, {"3", "هـ", "و"}, {"4", "ز", "ح"}};
  const double bottom = pdf::drawTable(page_.context(), fonts_, headers, rows, kX, kTop, kWidth, 100);
  // Three headers give the 28 point header and four rows the base height of 18, so the table is 28
  // + 72 = 100 points high.
  EXPECT_DOUBLE_EQ(bottom, kTop - 28 - 4 * 18);
  const auto raster = page_.raster(4);
  // Points near the left end of each row, away from text and grid.
  const auto sample = [&](double y) { return raster.at({kX + 10, y}); };
  EXPECT_TRUE(near(sample(kTop - 14), pdf::pale));
  for (int r = 0; r < 4; ++r) {
    // The sample lies in the middle of row r, 9 points below its upper line: for r = 1 that is
    // kTop - 28 - 18 - 9 = kTop - 55. Counted from 0, the odd rows are the shaded ones.
    const auto pixel = sample(kTop - 28 - 18 * r - 9);
    EXPECT_TRUE(near(pixel, r % 2 == 1 ? pdf::tableRowShade : pdf::white))
        << "row " << r + 1 << ": " << int(pixel.red) << "," << int(pixel.green) << "," << int(pixel.blue);
  }
  // Just below the table the page has to be white, which shows that the shade of the fourth row
  // ends at the lower edge.
  EXPECT_TRUE(near(sample(bottom - 3), pdf::white));
  // Grid lines at every row line, in the border colour.
  for (int line = 0; line <= 4; ++line) {
    EXPECT_TRUE(near(raster.at({kX + 40, kTop - 28 - 18 * line}), pdf::border, 12)) << "line " << line;
  }
}

TEST_F(TableDrawing, InnerVerticalLinesOnlyBetweenColumns) {
  const std::vector<std::string> headers = {"أ", "ب", "ج", "د"};
  // The cells are empty, so only grid and outline can leave ink across the middle of the row.
  const double bottom = pdf::drawTable(page_.context(), fonts_, headers, {{"", "", "", ""}}, kX, kTop, kWidth, 100);
  const auto raster = page_.raster(4);
  const double y = kTop - 28 - 9;
  const auto widths = columnWidths(headers, kWidth, false);
  int inner = 0;  // runs of inked pixels across the row
  bool inked = false;
  // Starting and ending 2 points inside the table leaves the outline out of the count. A run is
  // counted where white turns to ink, so a line that covers several samples still counts once, and
  // four columns give three runs.
  for (double x = kX + 2; x < kX + kWidth - 2; x += 0.25) {
    const bool now = !near(raster.at({x, y}), pdf::white, 10);
    if (now && !inked) ++inner;
    inked = now;
  }
  EXPECT_EQ(inner, 3);
  const auto lefts = columnLefts(widths);
  // The last column is left out because its left edge is the outline and not an inner line.
  for (std::size_t c = 0; c + 1 < headers.size(); ++c) {
    EXPECT_TRUE(near(raster.at({lefts[c], y}), pdf::border, 12)) << c;
  }
  EXPECT_NEAR(lefts.back(), kX, 1e-9);  // the widths fill the table
  // The outline at both ends and at the bottom.
  EXPECT_FALSE(near(raster.at({kX + 0.1, y}), pdf::white, 10));
  EXPECT_FALSE(near(raster.at({kX + kWidth - 0.1, y}), pdf::white, 10));
  EXPECT_FALSE(near(raster.at({kX + kWidth / 2, bottom}), pdf::white, 10));
}

TEST_F(TableDrawing, NoHeadersDrawNothingAndHeadersAloneDrawTheHeaderRow) {
  // The top of 50 lies below the bottom of 100, which planTableRows would refuse with
  // invalidDocument. Getting 50 back shows that a table without headers returns before any
  // planning.
  EXPECT_EQ(pdf::drawTable(page_.context(), fonts_, {}, {{"1"}, {"2"}}, kX, 50, kWidth, 100), 50);
  const double bottom = pdf::drawTable(page_.context(), fonts_, {"البيان", "القيمة"}, {}, kX, kTop, kWidth, 100);
  EXPECT_DOUBLE_EQ(bottom, kTop - 28);
  const auto raster = page_.raster(4);
  // The area below the header row includes the height of 50 used by the first call, so this also
  // shows that the call without headers left no ink there.
  EXPECT_EQ(raster.countInked({0, 0, platform::kA4Width, bottom - 1}), 0);
  EXPECT_TRUE(near(raster.at({kX + 10, kTop - 14}), pdf::pale));
  EXPECT_TRUE(page_.reader().contains(0, "القيمة"));
}

TEST_F(TableDrawing, TwoLevelHeaderGroupsColumnsSixAndSeven) {
  const std::vector<std::string> headers = {"م",       "التاريخ",   "اليوم",     "ز.الحضور", "ز.الانصراف",
                                            "التأخير", "نوع الإذن", "وقت الإذن", "الحالة",   "رمز"};
  const double bottom =
      pdf::drawTable(page_.context(), fonts_, headers,
                     {{"1", "2025/09/01", "الأحد", "07:00", "13:00", "0", "شخصي", "08:00 - 09:00", "حاضر", ""}}, kX,
                     kTop, kWidth, 100);
  page_.keepSample("table-two-level");
  // Ten headers including the short attendance caption select the 34 point header instead of 28;
  // the single row keeps the base height of 18.
  EXPECT_DOUBLE_EQ(bottom, kTop - 34 - 18);
  const auto reader = page_.reader();
  // The captions given for columns 6 and 7 are not drawn as they stand: shorter ones replace them
  // under a common group caption.
  EXPECT_FALSE(reader.contains(0, "نوع الإذن"));
  EXPECT_FALSE(reader.contains(0, "وقت الإذن"));
  const auto kind = reader.find(0, "النوع");
  const auto span = reader.find(0, "من \u2013");
  ASSERT_TRUE(kind);
  ASSERT_TRUE(span);
  // Only the tail of the group caption is searched for, because the letters before it include a
  // lam-alef, which poppler gives back reversed.
  EXPECT_TRUE(reader.pageText(0).find("ستئذان") != std::string::npos);
  const auto widths = columnWidths(headers, kWidth, false);
  const auto lefts = columnLefts(widths);
  // The group caption's ink, in the upper part of the header over columns 7 and 6.
  const auto group = page_.raster(4).inkedBounds({lefts[7] + 1, kTop - 16, widths[6] + widths[7] - 2, 15}, 200);
  ASSERT_TRUE(group);
  // The two columns together reach from lefts[7] to lefts[6] + widths[6], and the caption's ink is
  // centred on the middle of that span.
  EXPECT_NEAR(group->midX(), (lefts[7] + lefts[6] + widths[6]) / 2, 1);  // centred over both columns
  // lefts[6] is the boundary between the two columns, with the lower index on the right because
  // the table runs from right to left.
  EXPECT_GT(kind->midX(), lefts[6]);                                     // column 6 on the right
  EXPECT_LT(span->midX(), lefts[6]);
  EXPECT_GT(group->minY(), kind->maxY() - 0.5);
  EXPECT_NEAR(kind->midY(), span->midY(), 0.5);
  // The line between the two columns stops under the group caption; the other lines run to the top.
  const auto raster = page_.raster(4);
  // At 1.5 points below the top the boundary between columns 6 and 7 shows only the header's fill,
  // and at 25 points it shows the line. lefts[5], the boundary before the group, has its line even
  // at the top.
  EXPECT_TRUE(near(raster.at({lefts[6], kTop - 1.5}), pdf::pale, 6));
  EXPECT_TRUE(near(raster.at({lefts[6], kTop - 25}), pdf::border, 12));
  EXPECT_TRUE(near(raster.at({lefts[5], kTop - 1.5}), pdf::border, 12));
}

TEST_F(TableDrawing, AbsenceMatrixColoursAndCaptions) {
  std::vector<std::string> headers = {"م", "اسم الموظفـ/ـة", "السجل المدني"};
  // Day numbers as captions fill columns 3 to 7, and the total that follows is column 8.
  for (int day = 1; day <= 5; ++day) headers.push_back(std::to_string(day));
  headers.push_back("مجموع الغياب");
  // The day cells cover each case in turn: the absent mark, the present mark, the absent mark with
  // a trailing space, the whole absence word, and an empty cell.
  const Rows rows = {{"1", "محمد علي", "1000000001", "غ", "ح", "غ ", "غياب", "", "2"}};
  pdf::drawTable(page_.context(), fonts_, headers, rows, kX, kTop, kWidth, 100);
  page_.keepSample("table-matrix");
  const auto widths = columnWidths(headers, kWidth, false);
  const auto lefts = columnLefts(widths);
  const auto raster = page_.raster(8);
  const double rowBottom = kTop - 28 - 18;
  // The rectangle stays clear of the grid on all sides, since a line inside it could be taken for
  // the darkest pixel instead of the text.
  const auto cell = [&](std::size_t c) { return Rect{lefts[c] + 1, rowBottom + 0.5, widths[c] - 2, 17}; };
  EXPECT_TRUE(near(darkest(raster, cell(3)), pdf::absentMarkColor, 10));
  EXPECT_TRUE(near(darkest(raster, cell(4)), pdf::presentMarkColor, 10));
  EXPECT_TRUE(near(darkest(raster, cell(5)), pdf::ink, 10));  // "غ " is no mark
  EXPECT_TRUE(near(darkest(raster, cell(6)), pdf::absenceTextColor, 10));
  EXPECT_TRUE(near(darkest(raster, cell(8)), pdf::absenceTextColor, 10));  // the total column
  EXPECT_TRUE(near(darkest(raster, cell(1)), pdf::ink, 10));

  const auto reader = page_.reader();
  for (const auto& word : reader.words(0)) {
    const double x = word.box.midX();
    const bool header = word.box.midY() > kTop - 28;
    // lefts[2] is the right edge of column 3 and lefts[7] the left edge of column 7, so this range
    // is exactly the five day columns.
    if (x > lefts[7] && x < lefts[2]) {  // day columns
      EXPECT_NEAR(word.fontSize, header ? 6.7 : 7.5, 0.01) << word.text;
    } else if (x < lefts[7] && header) {
      // "مجموع الغياب" is wider than its column at 8 points: the plain label shrinks.
      EXPECT_LE(word.fontSize, 8 + 0.01) << word.text;
      EXPECT_GE(word.fontSize, 4.2 * 0.91) << word.text;
    }
  }
}

TEST_F(TableDrawing, MatrixCaptionsWithoutTheNameColumnAndTheLastCaptionReplaced) {
  const std::vector<std::string> headers = {"م", "الاسم", "السجل المدني", "1", "2", "مجموع الغياب", "المجموع"};
  pdf::drawTable(page_.context(), fonts_, headers, {{"1", "محمد", "1", "غ", "ح", "3", "3"}}, kX, kTop, kWidth, 100);
  const auto reader = page_.reader();
  // The caption before it contains a similar word but without the article, so it cannot satisfy
  // this search.
  EXPECT_FALSE(reader.contains(0, "المجموع"));
  const auto widths = columnWidths(headers, kWidth, false);
  const auto lefts = columnLefts(widths);
  const auto raster = page_.raster(8);
  // Cells are no day cells here: "غ" in ink.
  EXPECT_TRUE(near(darkest(raster, {lefts[3] + 1, kTop - 46 + 0.5, widths[3] - 2, 17}), pdf::ink, 10));
}

TEST_F(TableDrawing, PersonalPermissionTableShrinksAndMarksItsTotal) {
  // Ten headers alone do not make a two-level header. The attendance caption is missing, so the
  // header is 28 points high and the row's lower edge is at kTop - 46.
  const std::vector<std::string> headers = {"م", "الموظف", "السجل", "أ", "ب", "مجموع الاستئذانات", "استئذان شخصي",
                                            "ج", "د",      "هـ"};
  Rows rows = {{"1", "محمد", "1", "2", "3", "ساعتان ونصف", "5", "6", "7", "8"}};
  pdf::drawTable(page_.context(), fonts_, headers, rows, kX, kTop, kWidth, 100);
  page_.keepSample("table-personal-permission");
  const auto widths = columnWidths(headers, kWidth, false);
  const auto lefts = columnLefts(widths);
  const auto raster = page_.raster(8);
  // Column 5, the total of the permissions, is set in its own colour. The rectangle is again kept
  // off the grid lines.
  EXPECT_TRUE(near(darkest(raster, {lefts[5] + 1, kTop - 46 + 0.5, widths[5] - 2, 17}), pdf::permissionTotalColor, 10));
  for (const auto& word : page_.reader().words(0)) EXPECT_GE(word.fontSize, 6.5 - 0.01) << word.text;

  // A cell that does not fit at 6.5 points fails.
  rows[0][3] = "نص طويل جدا لا يتسع";
  // page_ has been read by now, so the failing table goes onto a page of its own.
  test_support::OnePagePdf other;
  const auto [stderrText, error] =
      failing([&] { pdf::drawTable(other.context(), fonts_, headers, rows, kX, kTop, kWidth, 100); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), NativePDFError::Case::unreadableTableText);
  // The message counts from 1, so rows[0][3] is reported as row 1, column 4.
  EXPECT_EQ(stderrText, "PDF_TABLE_CELL_FAILED row=1 column=4 header=false\n");
}

TEST_F(TableDrawing, AFailingCellIsNamedOnStandardErrorBeforeItsError) {
  const std::vector<std::string> headers = {"م", "البيان", "التاريخ", "الحالة", "ملاحظات", "القيمة"};
  Rows rows(4, {"1", "حضور", "2025-09-01", "حاضر", "", "1"});
  // One long word without white space, which offers no place to wrap between words.
  const std::string longWord = "ملاحظاتملاحظاتملاحظاتملاحظاتملاحظاتملاحظاتملاحظات";
  rows[2][4] = longWord;
  const auto body = failing([&] { pdf::drawTable(page_.context(), fonts_, headers, rows, kX, kTop, kWidth, 100); });
  ASSERT_TRUE(body.second);
  EXPECT_EQ(body.second->kind(), NativePDFError::Case::unreadableTableText);
  // rows[2][4] is reported as row 3, column 5.
  EXPECT_EQ(body.first, "PDF_TABLE_CELL_FAILED row=3 column=5 header=false\n");

  // The same word as a caption is reported with row 0 and header=true; captions[1] is column 2.
  auto captions = headers;
  captions[1] = longWord;
  const auto header = failing([&] { pdf::drawTable(page_.context(), fonts_, captions, {}, kX, kTop, kWidth, 100); });
  ASSERT_TRUE(header.second);
  EXPECT_EQ(header.second->kind(), NativePDFError::Case::unreadableTableText);
  EXPECT_EQ(header.first, "PDF_TABLE_CELL_FAILED row=0 column=2 header=true\n");

  // In measured mode the cell fails while the rows are planned, before anything is drawn.
  test_support::OnePagePdf measured;
  Rows daily = dailyRows(5);
  daily[4][3] = longWord;
  const auto plan = failing([&] {
    pdf::drawTable(measured.context(), fonts_, kDailyHeaders, daily, kX, kTop, kWidth, 100, true, false, true);
  });
  ASSERT_TRUE(plan.second);
  EXPECT_EQ(plan.second->kind(), NativePDFError::Case::unreadableTableText);
  EXPECT_EQ(plan.first, "PDF_TABLE_CELL_FAILED row=5 column=4 header=false\n");
  // The failing cell is in the last row, so a table that was drawn while it was being measured
  // would have left ink from the rows before it.
  EXPECT_EQ(measured.raster(1).countInked({0, 0, platform::kA4Width, platform::kA4Height}), 0);
}

TEST_F(TableDrawing, RowsThatDoNotFitAreRefusedSilentlyWithNothingDrawn) {
  const auto refused = failing([&] {
    // On an A4 page about 265 points remain for 32 rows once the header and the 5 points of
    // reserve are taken off. That is about 8.3 points a row, under the least height of 12.4, so
    // the plan is refused before a cell is measured and no cell is named.
    pdf::drawTable(page_.context(), fonts_, kDailyHeaders, dailyRows(32), kX, kTop, kWidth, 400, false, true, false);
  });
  ASSERT_TRUE(refused.second);
  EXPECT_EQ(refused.second->kind(), NativePDFError::Case::invalidDocument);
  EXPECT_EQ(refused.first, "");

  // A row shorter than the headers is refused the same way.
  test_support::OnePagePdf other;
  const auto ragged = failing([&] {
    pdf::drawTable(other.context(), fonts_, {"أ", "ب"}, {{"1", "2"}, {"1"}}, kX, kTop, kWidth, 100);
  });
  ASSERT_TRUE(ragged.second);
  EXPECT_EQ(ragged.second->kind(), NativePDFError::Case::invalidDocument);
  // The page is read only once nothing more is drawn on it (a finished PDF takes no drawing).
  EXPECT_EQ(page_.raster(1).countInked({0, 0, platform::kA4Width, platform::kA4Height}), 0);
}

}  // namespace
}  // namespace quorvel::report

namespace quorvel::report {
namespace {

TEST_F(TableDrawing, ClockCellsFitRowsThatGetNoBonus) {
  // The table exactly fills its room, so the rows keep their measured heights and the stacked times meet
  // the box's limit exactly.
  Rows rows = dailyRows(8);
  // Every row gets three times, so each one asks for at least 1.2 + 3 * 10.5 = 32.7 points and no
  // row stays at the least height.
  for (auto& row : rows) row[8] = "08:00 - 09:00 \u060C 10:30 - 11:05 \u060C 12:00 - 12:30";
  test_support::OnePagePdf measuring;
  const auto widths = columnWidths(kDailyHeaders, kWidth, true);
  // With a bottom of 0 there is room to spare, so each row receives the full bonus of 19.2 - 12.4.
  // Taking that off again in the loop below leaves the sum of the heights the cells asked for.
  const auto roomy =
      planTableRows(measuring.context(), fonts_, kDailyHeaders, rows, widths, kWidth, kTop, 0, false, false, true);
  double measured = 0;
  for (double h : roomy.rowHeights) measured += h - (19.2 - 12.4);
  // The slack is room on top of the exact fit. These tiny amounts, shared out over eight rows,
  // produce bonuses of the size of rounding errors, where a comparison with the box's limit could
  // tip either way.
  for (double slack : {0.0, 1e-12, 3e-13}) {
    test_support::OnePagePdf page;
    // 28 is the header and 5 the reserve that planTableRows takes off, so the room for rows comes
    // to measured + slack.
    const double bottom = kTop - 28 - 5 - measured - slack;
    EXPECT_NO_THROW(
        pdf::drawTable(page.context(), fonts_, kDailyHeaders, rows, kX, kTop, kWidth, bottom, false, false, true))
        << slack;
  }
}

}  // namespace
}  // namespace quorvel::report
