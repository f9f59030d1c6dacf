/*
 * Checks the fixture list from three sides: its order and page counts, its acceptance by the
 * report model, and sample cells worked out by hand from the row rules. The tests read one list,
 * built once by fixtures(), and most reach into it through page(), which counts fixtures from 1.
 * Changing a row rule or the list order therefore means updating the expected values here.
 */
#include <gtest/gtest.h>

#include "report/Report.h"
#include "selftest/PdfSelfTestFixtures.h"

namespace quorvel::selftest {
namespace {

using Json = nlohmann::json;

const std::vector<PdfSelfTestFixture>& fixtures() {
  // Built on first use, not at program start, and kept until exit, so references returned by
  // page() stay valid.
  static const std::vector<PdfSelfTestFixture> list = pdfSelfTestFixtures();
  return list;
}

// fixture counts from 1 and index from 0: page(5, 1) is the second page of the fifth entry.
// Neither is range-checked.
const Json& page(int fixture, int index = 0) { return fixtures()[static_cast<std::size_t>(fixture - 1)].pages[index]; }

TEST(PdfSelfTestFixtures, KindsOrientationsAndPagesInListOrder) {
  const std::vector<std::tuple<std::string, std::string, std::size_t>> expected = {
      {"daily-summary", "landscape", 1},
      {"daily-summary", "landscape", 1},
      {"absence-matrix", "landscape", 1},
      {"absence-matrix", "landscape", 1},
      {"daily", "landscape", 2},
      {"daily-combined", "landscape", 1},
      {"individual", "portrait", 1},
      {"individual", "portrait", 1},
      {"individual", "portrait", 1},
      {"monthly", "landscape", 1},
      {"monthly", "landscape", 2},
      {"monthly", "landscape", 1},
      {"rankings", "landscape", 1},
      {"rankings-empty", "landscape", 1},
      {"search", "landscape", 1},
      {"late", "landscape", 1},
      {"remote-leave", "landscape", 1},
      {"import-audit", "landscape", 1},
      {"analytics", "landscape", 1},
      {"analytics", "landscape", 1},
      {"analytics", "landscape", 1},
      {"permission-monthly", "landscape", 1},
      {"permission-monthly", "landscape", 2}};
  // A fatal check, because the loop below indexes the list by the expected size.
  ASSERT_EQ(fixtures().size(), expected.size());
  std::size_t pages = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(fixtures()[i].kind, std::get<0>(expected[i]));
    EXPECT_EQ(fixtures()[i].orientation, std::get<1>(expected[i]));
    EXPECT_EQ(fixtures()[i].pages.size(), std::get<2>(expected[i]));
    pages += fixtures()[i].pages.size();
  }
  // 23 fixtures with one page each, plus a second page in numbers 5, 11 and 23.
  EXPECT_EQ(pages, 26u);
  EXPECT_EQ(pdfSelfTestFixtures(), fixtures());  // building twice gives the same entries
}

TEST(PdfSelfTestFixtures, EveryRequestIsAcceptedByTheReportModelWithRowsAsWideAsHeaders) {
  for (const PdfSelfTestFixture& fixture : fixtures()) {
    const Json request = pdfSelfTestRequest(fixture);
    // The exact size catches an extra key, which the lookups below would not notice.
    EXPECT_EQ(request.size(), 5u);
    EXPECT_EQ(request["title"], "اختبار " + fixture.kind);
    EXPECT_EQ(request["subtitle"], "01/10/2026 إلى 02/10/2026");
    EXPECT_TRUE(report::Report::from(request).has_value()) << fixture.kind;
    for (const Json& p : fixture.pages) {
      // Const lookup needs the key to exist, so each page must carry "rows"; an empty array simply
      // skips the loop.
      for (const Json& row : p["rows"]) {
        EXPECT_EQ(row.size(), p["headers"].size());
        for (const Json& cell : row) EXPECT_TRUE(cell.is_string());
      }
    }
  }
  // Only first pages are measured. Numbers 13, 14 and 21 are left out because their headers are
  // empty.
  const std::vector<std::pair<int, std::size_t>> widths = {
      {1, 9},  {2, 10}, {3, 12}, {4, 27}, {5, 9},  {6, 9},  {7, 8},  {8, 8},  {9, 8},   {10, 6},
      {11, 9}, {12, 9}, {15, 9}, {16, 7}, {17, 6}, {18, 8}, {19, 2}, {20, 3}, {22, 10}, {23, 10}};
  for (const auto& [fixture, columns] : widths) EXPECT_EQ(page(fixture)["headers"].size(), columns) << fixture;
}

TEST(PdfSelfTestFixtures, RowRulesGiveTheirValues) {
  // Day roster: even rows carry a personal permission with its interval (en dash), odd rows em dashes.
  for (int n = 1; n <= 9; ++n) {
    const Json& row = page(2)["rows"][n - 1];
    EXPECT_EQ(row[7], n % 2 == 0 ? "شخصي" : "—");
    EXPECT_EQ(row[8], n % 2 == 0 ? "10:00 – 11:30" : "—");
  }
  // Absence month: "غ" where n + d is a multiple of 7, the civil number 1010000000 + n, "3" last.
  const Json& month = page(4)["rows"];
  ASSERT_EQ(month.size(), 21u);
  EXPECT_EQ(month[0][2], "1010000001");
  // The days are those that bring the sum to a multiple of 7: for row 5, 5 + 2 = 7, then 14, 21
  // and 28 on days 9, 16 and 23.
  for (const auto& [n, absent] :
       std::vector<std::pair<int, std::vector<int>>>{{1, {6, 13, 20}}, {5, {2, 9, 16, 23}}, {7, {7, 14, 21}}}) {
    for (int d = 1; d <= 23; ++d) {
      const bool isAbsent = std::find(absent.begin(), absent.end(), d) != absent.end();
      // Three cells come before the days, so day 1 sits at index 3, day 23 at 25 and the total at
      // 26.
      EXPECT_EQ(month[n - 1][2 + d], isAbsent ? "غ" : "ح") << n << "/" << d;
    }
    EXPECT_EQ(month[n - 1][26], "3");
  }
  EXPECT_EQ(page(4)["headers"][3], "01/11");
  EXPECT_EQ(page(4)["headers"][25], "23/11");
  // Individual days: only day 16 is the national holiday; the last rows are days 17, 31 and 23.
  for (int fixture : {7, 8, 9}) {
    const Json& rows = page(fixture)["rows"];
    // Index 15 is day 16; the neighbour before it shows that the holiday does not spill over.
    EXPECT_EQ(rows[15][7], "إجازة اليوم الوطني");
    EXPECT_EQ(rows[14][7], "حضور");
    EXPECT_EQ(rows.back()[2], fixture == 7 ? "17/10/2026" : fixture == 8 ? "31/10/2026" : "23/10/2026");
  }
  // Five equal badges plus the leave card, which must come last.
  EXPECT_EQ(page(9)["badges"].size(), 6u);
  EXPECT_EQ(page(9)["badges"][5]["title"], "تفصيل الدوام والإجازة");
  // Permission rows: 1-20 on fixture 22 and page 1 of 23, 21-37 on page 2.
  EXPECT_EQ(page(22)["rows"][0][1], "سجل اختبار غير حقيقي 1");
  EXPECT_EQ(page(23, 0)["rows"].back()[0], "20");
  EXPECT_EQ(page(23, 1)["rows"][0][0], "21");
  EXPECT_EQ(page(23, 1)["rows"].back()[0], "37");
  EXPECT_EQ(page(23, 0)["showSignatures"], false);
  // contains is used because a const lookup of a missing key is not allowed.
  EXPECT_FALSE(page(23, 0).contains("badges"));
  EXPECT_EQ(page(23, 1)["badges"].size(), 4u);
}

TEST(PdfSelfTestFixtures, NumbersAndFlagsAreJsonNumbersAndBooleans) {
  const Json& late = page(5, 1)["lateEntries"];
  ASSERT_EQ(late.size(), 17u);
  EXPECT_EQ(late[0]["minutes"], 7);
  // The 17th entry: 7 × 17 = 119.
  EXPECT_EQ(late[16]["minutes"], 119);
  // Needed besides the equality, since the JSON library also treats 7.0 as equal to 7.
  EXPECT_TRUE(late[0]["minutes"].is_number_integer());
  EXPECT_EQ(page(6)["lateEntries"][7]["minutes"], 56);
  // The last bar of the last group, so all four groups and all eight bars must exist.
  const Json& bar = page(11, 1)["groups"][3]["bars"][7];
  EXPECT_EQ(bar["ratio"], 100);
  EXPECT_EQ(bar["qualified"], true);
  EXPECT_EQ(bar["name"], "السجل التجريبي ذو الاسم الرباعي الطويل رقم 8");
  // Comparing with an empty array also rules out null.
  EXPECT_EQ(page(14)["groups"][0]["bars"], Json::array());
  const Json& months = page(21)["analyticsBars"];
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0]["present"], 9);
  EXPECT_EQ(months[0]["workdays"], 13);
  EXPECT_EQ(months[11]["present"], 20);
  EXPECT_EQ(months[11]["workdays"], 24);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(months[n - 1]["available"], n != 7);
  // Without signatures the key is absent here, unlike the first page of number 23, where it is
  // false.
  EXPECT_FALSE(page(21).contains("showSignatures"));
  EXPECT_EQ(page(19)["showSignatures"], true);
  EXPECT_EQ(page(20)["analyticsUnit"], "count");
}

}  // namespace
}  // namespace quorvel::selftest
