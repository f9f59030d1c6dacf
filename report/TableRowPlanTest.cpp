/*
 * Checks how table rows are planned: uniform and measured heights, row lines, stacked clock times,
 * and the errors for tables that cannot be set. The fixture turns a wanted amount of room for the
 * body rows into page coordinates, derives the column widths from the same headers and passes both
 * to the planner; the tests then read the returned plan. The tests of the two text helpers at the
 * end use neither the fixture's fonts nor its canvas.
 */
#include "report/TableRowPlan.h"

#include <gtest/gtest.h>

#include <numeric>

#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/ReportFonts.h"
#include "report/TableColumnPlan.h"

namespace quorvel::report {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// These headers leave the planner in uniform mode, so the heights expected with them depend on
// count, width, room and options, not on cell text.
const std::vector<std::string> kPlainHeaders = {"م", "البيان", "القيمة"};
// The daily table: measured rows, with a permission-time column (index 9).
const std::vector<std::string> kDailyHeaders = {
    "م",      "اسم الموظفـ/ـة", "السجل المدني", "المسمى الوظيفي", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)",
    "الغياب", "نوع الاستئذان",  "وقت الاستئذان"};

Rows plainRows(std::size_t count) { return Rows(count, {"1", "حضور", "نعم"}); }

// The permission kind in column 8 is filled only together with the time in column 9, so a row
// without a permission has both cells empty.
std::vector<std::string> dailyRow(const std::string& name, const std::string& permission = "") {
  return {"1", name, "1000000001", "معلم", "07:00", "13:00", "00:00", "", permission.empty() ? "" : "شخصي", permission};
}

// GoogleTest builds a new fixture for each test, so fonts and canvas carry no state from one test
// to the next.
class TableRowPlanTest : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  // A plan with room `available` for the body rows below a 28-point header.
  TableRowPlan plan(const std::vector<std::string>& headers, const Rows& rows, double available, double width,
                    bool fill, bool fit, bool measure = false) {
    const double bottom = 100;
    // The 5 points are the slack by which rows may overrun `available` and still end at `bottom`.
    // For 175 points of room, top is 100 + 175 + 5 + 28 = 308, and ten rows of 18 below the
    // 28-point header end exactly at 100. With a 34-point header the room would be 6 points less.
    const double top = bottom + available + 5 + 28;
    return planTableRows(canvas_.context(), fonts_, headers, rows, columnWidths(headers, width, measure), width, top,
                         bottom, fill, fit, measure);
  }
  // Only NativePDFError is caught here. A TableCellMeasureFailure is a separate exception type, so
  // it escapes and fails the test instead of passing for a refused table.
  static void expectInvalid(const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const NativePDFError& error) {
      EXPECT_EQ(error.kind(), NativePDFError::Case::invalidDocument);
    }
  }
  test_support::OnePagePdf canvas_;  // only measured with
};

TEST_F(TableRowPlanTest, UniformHeightsByCountWidthAndOption) {
  struct Case {
    std::size_t rows;
    double width;
    double available;
    bool fill, fit;
    double height;
  };
  // With neither option, count and width choose the height: at 555.28 points 17 rows get 18, 24
  // get 15 and 25 get 12.4, while at 801.89 points 25 rows still get 15. Fit shares the room up to
  // 21.5: 300 ÷ 24 = 12.5, but 300 ÷ 10 = 30 is cut. Fill shares it up to 19.2: 600 ÷ 40 = 15, 600
  // ÷ 10 = 60 is cut, and 122 ÷ 10 = 12.2 is raised to 12.4.
  const Case cases[] = {
      {24, 555.28, 5000, false, false, 15}, {25, 555.28, 5000, false, false, 12.4},
      {25, 801.89, 5000, false, false, 15}, {17, 555.28, 5000, false, false, 18},
      {10, 555.28, 300, false, true, 21.5}, {24, 555.28, 300, false, true, 12.5},
      {10, 555.28, 600, true, false, 19.2}, {10, 555.28, 122, true, false, 12.4},  // floor, 124 ≤ 122 + 5
      {40, 555.28, 600, true, false, 15},   {10, 555.28, 300, true, true, 21.5},   // fit wins over fill
  };
  for (const Case& c : cases) {
    const TableRowPlan p = plan(kPlainHeaders, plainRows(c.rows), c.available, c.width, c.fill, c.fit);
    ASSERT_EQ(p.rowHeights.size(), c.rows);
    for (double h : p.rowHeights) EXPECT_NEAR(h, c.height, 1e-9) << c.rows << " rows, available " << c.available;
    EXPECT_FALSE(p.measured);
    EXPECT_DOUBLE_EQ(p.headerHeight, 28);
    ASSERT_EQ(p.rowLines.size(), c.rows + 1);
    // Since y points up, the lines fall in value from row to row, and the upper line minus the
    // lower one gives the row's height.
    for (std::size_t r = 0; r < c.rows; ++r) EXPECT_NEAR(p.rowLines[r] - p.rowLines[r + 1], p.rowHeights[r], 1e-9);
  }
}

TEST_F(TableRowPlanTest, RowsThatCannotBeSetAreRefused) {
  // Fit below 12.4: 300 ÷ 25 = 12.
  expectInvalid([&] { plan(kPlainHeaders, plainRows(25), 300, 555.28, false, true); });
  // Fill at the floor of 12.4 when the rows then do not fit: 60 × 12.4 > 600 + 5.
  expectInvalid([&] { plan(kPlainHeaders, plainRows(60), 600, 555.28, true, false); });
  // Base heights past the bottom.
  expectInvalid([&] { plan(kPlainHeaders, plainRows(10), 100, 555.28, false, false); });
  // Exactly reaching the bottom is allowed: 10 × 18 = 180 = 175 + 5.
  EXPECT_NO_THROW(plan(kPlainHeaders, plainRows(10), 175, 555.28, false, false));
}

TEST_F(TableRowPlanTest, NoRowsLeavesTheHeaderAlone) {
  // Both options that share room among rows are on while the row count is zero; the plan must
  // still come back with the single line under the header.
  const TableRowPlan p = plan(kPlainHeaders, {}, 0, 555.28, true, true);
  EXPECT_TRUE(p.rowHeights.empty());
  ASSERT_EQ(p.rowLines.size(), 1u);
  EXPECT_DOUBLE_EQ(p.tableHeight(), 28);
}

TEST_F(TableRowPlanTest, TwoLevelHeaderIsTaller) {
  std::vector<std::string> headers = {"م", "اليوم", "التاريخ", "ز.الحضور", "ز.الانصراف", "الحالة", "أ", "ب", "ج", "د"};
  const double top = 700;
  const auto p = planTableRows(canvas_.context(), fonts_, headers, {}, columnWidths(headers, 555, false), 555, top, 100,
                               false, false, false);
  EXPECT_DOUBLE_EQ(p.headerHeight, 34);
  // Dropping the last of ten headers is enough to return to the one-level header. The widths are
  // computed again in the next call because they must match the shortened list.
  headers.pop_back();
  EXPECT_DOUBLE_EQ(planTableRows(canvas_.context(), fonts_, headers, {}, columnWidths(headers, 555, false), 555, top,
                                 100, false, false, false)
                       .headerHeight,
                   28);
}

TEST_F(TableRowPlanTest, MeasuredRowsThatFitOneLineKeepTheUniformHeight) {
  const Rows rows(5, dailyRow("محمد علي"));
  const TableRowPlan p = plan(kDailyHeaders, rows, 600, 555.28, true, false, true);
  EXPECT_TRUE(p.measured);
  EXPECT_EQ(p.permissionTimeColumn, std::optional<std::size_t>(9));
  // The share of 600 ÷ 5 = 120 is cut to the fill limit of 19.2. No cell here needs more than
  // that, so measuring must not change the height.
  for (double h : p.rowHeights) EXPECT_DOUBLE_EQ(h, 19.2);
}

TEST_F(TableRowPlanTest, ATallRowMakesEveryRowMeasuredWithTheSameBonus) {
  Rows rows(4, dailyRow("محمد علي"));
  rows[1][3] = "معلم لغة عربية للمرحلة المتوسطة والثانوية";  // wraps in the job column
  const double available = 600;
  const TableRowPlan p = plan(kDailyHeaders, rows, available, 555.28, true, false, true);
  // The unwrapped rows measure at the least height, so whatever row 0 has above 12.4 is the bonus
  // that each row received.
  const double bonus = p.rowHeights[0] - kLeastRowHeight;
  EXPECT_NEAR(bonus, 19.2 - 12.4, 1e-12);  // plenty of room: the whole bonus
  // Taking the bonus off leaves the row's own measure, which must exceed two bare lines of
  // 7.25-point text at a pitch of 1.38, or 20.01 points.
  EXPECT_GT(p.rowHeights[1] - bonus, 2 * 7.25 * 1.38);
  EXPECT_DOUBLE_EQ(p.rowHeights[2], p.rowHeights[0]);

  // With little room the bonus is what is left, shared by the rows.
  const double tight = 70;
  const TableRowPlan q = plan(kDailyHeaders, rows, tight, 555.28, true, false, true);
  const double sum = std::accumulate(q.rowHeights.begin(), q.rowHeights.end(), 0.0);
  // The rows must use up the 70 points exactly: the bonus is now the remainder split four ways
  // instead of the full 6.8.
  EXPECT_NEAR(sum, tight, 1e-9);
  // Less room than the measured rows need: refused.
  expectInvalid([&] { plan(kDailyHeaders, rows, 3 * 12.4 + 2 * 7.25 * 1.38, 555.28, true, false, true); });
}

TEST_F(TableRowPlanTest, PermissionTimesStackAsClockParts) {
  // Only a cell with at least two pieces is stacked. The second row has one time, and the third
  // holds a bare separator, which yields no piece and falls back to the whole text, so both get an
  // empty list.
  Rows rows = {dailyRow("محمد", "08:00 - 09:00 \u060C 10:30 - 11:00"), dailyRow("علي", "08:00 - 09:00"),
               dailyRow("سعد", " \u060C ")};
  const TableRowPlan p = plan(kDailyHeaders, rows, 600, 555.28, false, false, true);
  ASSERT_EQ(p.clockParts[0].size(), 2u);
  for (double h : p.clockParts[0]) EXPECT_GE(h, 10.5);
  EXPECT_TRUE(p.clockParts[1].empty());
  EXPECT_TRUE(p.clockParts[2].empty());
  // The clock cell asks 1.2 + its parts, and every row gets the bonus on top of its measure.
  const double bonus = p.rowHeights[1] - kLeastRowHeight;
  // Row 1 measures at the least height, which makes it the reference for the bonus. With parts of
  // at least 10.5 points, row 0 asks for 1.2 + 2 × 10.5 = 22.2 or more before the bonus.
  EXPECT_NEAR(p.rowHeights[0], 1.2 + p.clockParts[0][0] + p.clockParts[0][1] + bonus, 1e-9);

  // Outside measured mode the same cell is an ordinary one.
  const std::vector<std::string> unmeasured = {"م", "الاسم", "وقت الاستئذان"};
  const TableRowPlan q = plan(unmeasured, {{"1", "محمد", "08:00 \u060C 09:00"}}, 600, 555.28, false, false, false);
  EXPECT_FALSE(q.measured);
  EXPECT_TRUE(q.clockParts[0].empty());
}

TEST_F(TableRowPlanTest, MeasuredModeAlsoFollowsTheHeaders) {
  const std::vector<std::string> headers = {"م", "الاسم", "السجل المدني", "المسمى الوظيفي", "الاستئذان من–إلى"};
  // The measure option is left at its default of false, so it is the header texts that switch
  // measuring on and mark column 4.
  const TableRowPlan p = plan(headers, {{"1", "محمد", "1", "معلم", "08:00 \u060C 09:00"}}, 600, 555.28, false, false);
  EXPECT_TRUE(p.measured);
  EXPECT_EQ(p.permissionTimeColumn, std::optional<std::size_t>(4));
  EXPECT_EQ(p.clockParts[0].size(), 2u);
}

TEST_F(TableRowPlanTest, AnUnmeasurableCellIsNamedWithItsRowAndColumn) {
  Rows rows(3, dailyRow("محمد"));
  rows[2][4] = "٠٧:٠٠-والانصرافوالانصراف";  // one long word in a narrow column
  try {
    plan(kDailyHeaders, rows, 600, 555.28, false, false, true);
    ADD_FAILURE() << "no failure";
  } catch (const TableCellMeasureFailure& failure) {
    EXPECT_EQ(failure.row(), 2u);
    EXPECT_EQ(failure.column(), 4u);
    EXPECT_EQ(failure.error().kind(), NativePDFError::Case::unreadableTableText);
  }
}

TEST(TableRowPlanText, ClockPartsAndAbsenceText) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(dailyPermissionClockParts("08:00 \u060C 09:00"), (Parts{"08:00", "09:00"}));
  // The space after the first comma belongs to the first separator and the next space opens the
  // second, so the piece between them is empty and dropped.
  EXPECT_EQ(dailyPermissionClockParts(" 08:00 \u060C  \u060C 09:00 "), (Parts{" 08:00", "09:00 "}));
  // Here the commas share one space. The first separator consumes it, so the second comma has no
  // space before it, does not cut, and stays in the last piece.
  EXPECT_EQ(dailyPermissionClockParts(" 08:00  \u060C \u060C 09:00"), (Parts{" 08:00 ", "\u060C 09:00"}));
  EXPECT_EQ(dailyPermissionClockParts(" \u060C "), (Parts{" \u060C "}));
  EXPECT_EQ(dailyPermissionClockParts(""), (Parts{""}));
  EXPECT_EQ(dailyPermissionClockParts("08:00\u060C09:00"), (Parts{"08:00\u060C09:00"}));

  struct Case {
    const char* text;
    bool absence;
  };
  // A no-break space counts as leading white space and the word may run on, but a space inside it,
  // a mark on its last letter or an invalid byte in front of it gives false.
  const Case cases[] = {{"غياب", true},   {"غياب بعذر", true}, {"  \nغياب", true},  {"\u00A0غيابات", true},
                        {"بغياب", false}, {"غيا ب", false},    {"غيابً", false},     {"", false},
                        {" \n ", false},  {"حضور", false},     {"\xff غياب", false}};
  for (const Case& c : cases) EXPECT_EQ(beginsWithAbsenceText(c.text), c.absence) << c.text;
}

}  // namespace
}  // namespace quorvel::report
