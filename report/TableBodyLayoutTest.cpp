/*
 * Checks the page body layout in two ways: the plan functions against a table of expected numbers,
 * and drawTableBody by drawing real PDF pages. Helpers build the JSON for cards and rows, a
 * ReportPage is made from it, and the returned cursor is compared with a sum of the heights
 * written out in the test. The page is then rasterised or read back as text to see where things
 * landed. Since the sums repeat the layout's constants, changing a gap or height there means
 * changing it here too.
 */
#include "report/TableBodyLayout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/Report.h"
#include "report/ReportFonts.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using Json = nlohmann::json;
using platform::kA4Height;
using platform::kA4Width;

// Card titles that poppler gives back whole (no ligatures), one per card.
const char* const kCardTitles[] = {"الحضور", "الغياب", "معلم", "هند", "خالد", "نورة", "محمد", "سالم"};

// The count may be at most eight, the length of kCardTitles; a larger one would read past the
// array.
Json cards(std::size_t count) {
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back({{"title", kCardTitles[i]}, {"value", std::to_string(i + 1)}});
  return list;
}

// Each row has three cells to match the three columns of kHeaders.
Json tableRows(std::size_t count) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < count; ++i) rows.push_back({std::to_string(i + 1), "سطر", "1"});
  return rows;
}

const Json kHeaders = Json::array({"م", "البيان", "القيمة"});

// Gives back the thrown error, or nullopt when the call succeeds, so a test can assert that it
// failed before looking at the kind. Exceptions of other types pass through and fail the test.
template <typename Call>
std::optional<NativePDFError> failure(Call&& call) {
  try {
    call();
  } catch (const NativePDFError& error) {
    return error;
  }
  return std::nullopt;
}

// GoogleTest builds a new fixture for each test, so each starts with a blank page_. A test that
// draws a second body makes its own OnePagePdf, which keeps the first drawing out of its
// measurements.
class TableBodyLayout : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  test_support::OnePagePdf page_;
};

TEST(TableBodyLayoutPlan, FloorsAndReservesByKindAndCards) {
  struct Case {
    const char* kind;
    std::size_t cards;
    double reserve, withSignatures, without;
  };
  // The floors follow from the reserve: 96 + 127 = 223 with signatures and 85 + 127 = 212 without.
  // Where the reserve is 0 the plain 92 and 86 remain, except for daily kinds with six or more
  // cards, which get 237 both ways. "Daily" shows that kinds are matched by case.
  const Case cases[] = {
      {"individual", 5, 127, 223, 212},
      {"individual", 6, 127, 223, 212},
      {"individual", 3, 63, 159, 148},
      {"individual", 8, 63, 159, 148},
      {"individual", 0, 0, 92, 86},
      {"daily", 4, 64, 160, 149},
      {"daily-summary", 4, 64, 160, 149},
      {"permission-monthly", 4, 72, 168, 157},
      {"monthly", 4, 66, 162, 151},
      {"monthly", 3, 0, 92, 86},
      {"employee-events", 1, 64, 160, 149},
      {"daily", 6, 0, 237, 237},
      {"daily-summary", 8, 0, 237, 237},
      {"daily", 5, 0, 92, 86},
      {"absence-matrix", 4, 0, 92, 86},
      {"import-audit", 2, 0, 92, 86},
      {"", 0, 0, 92, 86},
      {"Daily", 4, 0, 92, 86},
  };
  for (const Case& c : cases) {
    // Exact comparison works because these doubles are sums of whole numbers.
    EXPECT_EQ(pdf::cardReserve(c.kind, c.cards), c.reserve) << c.kind << " " << c.cards;
    EXPECT_EQ(pdf::tableFloor(c.kind, c.cards, true), c.withSignatures) << c.kind << " " << c.cards;
    EXPECT_EQ(pdf::tableFloor(c.kind, c.cards, false), c.without) << c.kind << " " << c.cards;
  }
  // tableFloor passes on the error of cardReserve. Four is left out here as the one accepted count
  // above zero.
  for (std::size_t n : {1u, 3u, 5u, 8u}) {
    const auto error = failure([&] { pdf::tableFloor("permission-monthly", n, true); });
    ASSERT_TRUE(error) << n;
    EXPECT_EQ(error->kind(), NativePDFError::Case::invalidDocument);
  }
  // No cards at all is valid for this kind: nothing is reserved and the signature floor of 92
  // applies.
  EXPECT_EQ(pdf::tableFloor("permission-monthly", 0, true), 92);

  const auto daily = pdf::tableOptions("daily");
  EXPECT_TRUE(daily.fillHeight && !daily.fitIndividualRows && daily.measureDailyRows);
  const auto individual = pdf::tableOptions("permission-monthly");
  EXPECT_TRUE(!individual.fillHeight && individual.fitIndividualRows && !individual.measureDailyRows);
  const auto monthly = pdf::tableOptions("monthly");
  EXPECT_TRUE(monthly.fillHeight && !monthly.fitIndividualRows && !monthly.measureDailyRows);
  const auto other = pdf::tableOptions("absence-matrix");
  EXPECT_TRUE(!other.fillHeight && !other.fitIndividualRows && !other.measureDailyRows);
}

TEST_F(TableBodyLayout, IndividualPageWithIdentityAndSixCards) {
  const ReportPage page(Json{{"identity", {{{"title", "الموظف"}, {"value", "2025-09"}}}},
                             {"headers", kHeaders},
                             {"rows", tableRows(10)},
                             {"badges", cards(6)}});
  const double end = pdf::drawTableBody(page_.context(), fonts_, page, "individual", kA4Width, kA4Height);
  page_.keepSample("body-individual");
  // Band 697.89 … 652.89; table from 642.89 with ten fitted rows of 21.5 (the cap): bottom 399.89; two card
  // rows of 50 from 389.89 and 331.89; the cursor ends 9 below the second.
  const double tableBottom = kA4Height - 144 - 45 - 10 - 28 - 10 * 21.5;
  // The two rows use up the whole reserve of 127, so the cursor ends at 399.89 − 127 = 272.89.
  EXPECT_NEAR(end, tableBottom - 127, 1e-9);
  const auto raster = page_.raster(2);
  // Samples 2 points under the table's top edge, inside its header row, where the fill must be
  // more blue than red.
  EXPECT_TRUE(raster.at({30, kA4Height - 144 - 45 - 10 - 2}).blue > raster.at({30, kA4Height - 144 - 45 - 10 - 2}).red);
  const auto reader = page_.reader();
  for (std::size_t i = 0; i < 6; ++i) {
    const auto found = reader.find(0, kCardTitles[i]);
    ASSERT_TRUE(found) << kCardTitles[i];
    // The second row starts 10 + 50 + 8 = 68 below the table, so each title must lie within the 50
    // points under its own row's top.
    const double rowTop = i < 3 ? tableBottom - 10 : tableBottom - 68;
    EXPECT_LT(found->maxY(), rowTop) << kCardTitles[i];
    EXPECT_GT(found->minY(), rowTop - 50) << kCardTitles[i];
  }
  // The first card of each row stands at the right.
  EXPECT_GT(reader.find(0, kCardTitles[0])->minX(), reader.find(0, kCardTitles[1])->maxX());
  EXPECT_GT(reader.find(0, kCardTitles[3])->minX(), reader.find(0, kCardTitles[4])->maxX());
  // Nothing may be inked under the cursor on a page without late entries; the 1 point leaves room
  // for soft edges in the raster.
  EXPECT_EQ(raster.countInked({0, 0, kA4Width, end - 1}), 0);
}

// The page has no identity or section title, which would be drawn before the floor is worked out.
// The error therefore has to leave the paper blank.
TEST_F(TableBodyLayout, PermissionMonthlyWithThreeCardsFailsBeforeItsTable) {
  const ReportPage page(Json{{"headers", kHeaders}, {"rows", tableRows(3)}, {"badges", cards(3)}});
  const auto error =
      failure([&] { pdf::drawTableBody(page_.context(), fonts_, page, "permission-monthly", kA4Width, kA4Height); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), NativePDFError::Case::invalidDocument);
  EXPECT_EQ(page_.raster(1).countInked({0, 0, kA4Width, kA4Height}), 0);

  test_support::OnePagePdf four;
  const ReportPage fourCards(Json{{"headers", kHeaders}, {"rows", tableRows(3)}, {"badges", cards(4)}});
  const double end = pdf::drawTableBody(four.context(), fonts_, fourCards, "permission-monthly", kA4Width, kA4Height);
  // Three fitted rows of 21.5 follow the header of 28, then the cards take 10 + 50 + 12: 697.89 −
  // 28 − 64.5 − 72 = 533.39.
  EXPECT_NEAR(end, kA4Height - 144 - 28 - 3 * 21.5 - 10 - 50 - 12, 1e-9);
}

TEST_F(TableBodyLayout, CardRowsWithoutRoomFailThePage) {
  // Monthly with three cards: no reserve, so a table filling down to the floor leaves no room for the row.
  const ReportPage monthly(Json{{"headers", kHeaders}, {"rows", tableRows(32)}, {"badges", cards(3)}});
  const auto error =
      failure([&] { pdf::drawTableBody(page_.context(), fonts_, monthly, "monthly", kA4Width, kA4Height); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), NativePDFError::Case::invalidDocument);
  // With four cards the reserve keeps the room.
  test_support::OnePagePdf four;
  const ReportPage reserved(Json{{"headers", kHeaders}, {"rows", tableRows(32)}, {"badges", cards(4)}});
  const double end = pdf::drawTableBody(four.context(), fonts_, reserved, "monthly", kA4Width, kA4Height);
  // The row's own check keeps its bottom at 96 or above and the cursor drops 7 more, so 89 is the
  // lowest end a successful page can have.
  EXPECT_GE(end, 96 - 7 - 1e-9);
}

TEST_F(TableBodyLayout, DailyPageShowsTheFirstAndLastThreeCards) {
  // Seven cards leave exactly one in the middle, index 3, to be dropped. Signatures are off, but
  // the floor for this layout stays at 237.
  const ReportPage page(
      Json{{"headers", kHeaders}, {"rows", tableRows(5)}, {"badges", cards(7)}, {"showSignatures", false}});
  const double end = pdf::drawTableBody(page_.context(), fonts_, page, "daily", kA4Width, kA4Height);
  page_.keepSample("body-daily-seven-cards");
  const auto reader = page_.reader();
  for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) EXPECT_TRUE(reader.contains(0, kCardTitles[i])) << kCardTitles[i];
  EXPECT_FALSE(reader.contains(0, kCardTitles[3]));
  // Fill rows: (697.89 − 237 − 28 − 5) ÷ 5 is above 19.2, so 19.2 each.
  const double tableBottom = kA4Height - 144 - 28 - 5 * 19.2;
  // The table ends at 697.89 − 28 − 96 = 573.89 and the two card rows take 138, which leaves the
  // cursor at 435.89.
  EXPECT_NEAR(end, tableBottom - 10 - 55 - 8 - 55 - 10, 1e-9);
  // Card 4 is the first of the last three, so it must stand in the row below card 0.
  EXPECT_GT(reader.find(0, kCardTitles[0])->minY(), reader.find(0, kCardTitles[4])->maxY());
}

TEST_F(TableBodyLayout, SectionsReplaceThePageTable) {
  const Json section = {{"title", "الحضور اليومي"},
                        {"headers", Json::array({"م", "الغياب"})},
                        {"rows", Json::array({Json::array({"1", "هند"})})}};
  // The page's own row holds a word that neither section uses, so finding it would mean the page
  // table was drawn as well.
  const ReportPage page(Json{{"headers", kHeaders},
                             {"rows", Json::array({Json::array({"1", "خالد", "1"})})},
                             {"sections", Json::array({section, section})},
                             {"sectionTitle", "نورة"}});
  const double end = pdf::drawTableBody(page_.context(), fonts_, page, "import-audit", kA4Width, kA4Height);
  page_.keepSample("body-sections");
  const auto reader = page_.reader();
  EXPECT_FALSE(reader.contains(0, "خالد"));
  EXPECT_TRUE(reader.contains(0, "هند"));
  EXPECT_TRUE(reader.contains(0, "نورة"));
  // Title 27; each section: 23 above its table, the header row and one row of 18, then 8.
  EXPECT_NEAR(end, kA4Height - 144 - 27 - 2 * (23 + 28 + 18 + 8), 1e-9);
}

// Both halves sit on either side of the section check, with page heights chosen so that the second
// section starts at the limit or half a point above it. An empty section takes 23 + 28 + 8 = 59
// points.
TEST_F(TableBodyLayout, ASectionNeedsMoreThanTwentyEightPointsAboveTheFloor) {
  const Json empty = {{"title", "هند"}, {"headers", Json::array({"م"})}, {"rows", Json::array()}};
  const Json second = {{"title", "خالد"}, {"headers", Json::array({"م"})}, {"rows", Json::array()}};
  const ReportPage page(Json{{"sections", Json::array({empty, second})}});
  // These confirm that the JSON was read as two sections with a header; otherwise the 59 points
  // would not hold and the failure could have another cause.
  ASSERT_EQ(page.sections().size(), 2u);
  ASSERT_EQ(page.sections()[0].headers().size(), 1u);
  // On a page 323 points high the second section would start at 323 − 144 − 59 = 120: refused before its title.
  const auto refused = failure([&] { pdf::drawTableBody(page_.context(), fonts_, page, "other", kA4Width, 323); });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind(), NativePDFError::Case::invalidDocument);
  // The first section is already on the page when the second is refused, so only the second
  // title's absence is checked.
  EXPECT_FALSE(page_.reader().contains(0, "خالد"));
  // At 120.5 its title is drawn; its table then has no room above the floor.
  test_support::OnePagePdf other;
  const auto tableRefused =
      failure([&] { pdf::drawTableBody(other.context(), fonts_, page, "other", kA4Width, 323.5); });
  // 120.5 − 28 = 92.5 passes the check, but the table would start at 97.5, only 5.5 above the
  // floor of 92, so the error now comes from drawTable.
  ASSERT_TRUE(tableRefused);
  EXPECT_EQ(tableRefused->kind(), NativePDFError::Case::invalidDocument);
  EXPECT_TRUE(other.reader().contains(0, "خالد"));
}

TEST_F(TableBodyLayout, LatePanelFollowsTheCards) {
  Json late = Json::array();
  // Names start at index 4 because the two cards already use the titles 0 and 1.
  for (int i = 0; i < 3; ++i) late.push_back({{"name", kCardTitles[i + 4]}, {"minutes", 30 + i}});
  const ReportPage page(
      Json{{"headers", kHeaders}, {"rows", tableRows(4)}, {"badges", cards(2)}, {"lateEntries", late}});
  const double end = pdf::drawTableBody(page_.context(), fonts_, page, "employee-events", kA4Width, kA4Height);
  page_.keepSample("body-late-details");
  // This kind sets no table options, and its rows come out 18 high: 697.89 − 28 − 72 = 597.89.
  const double tableBottom = kA4Height - 144 - 28 - 4 * 18;
  const double cardsEnd = tableBottom - 10 - 44 - 9;
  // The returned cursor is the end of the cards, 597.89 − 63 = 534.89, although the panel is drawn
  // below it.
  EXPECT_NEAR(end, cardsEnd, 1e-9);
  const auto raster = page_.raster(2);
  const auto panel = raster.inkedBounds({0, 0, kA4Width, cardsEnd}, 250);
  ASSERT_TRUE(panel);
  EXPECT_NEAR(panel->maxY(), cardsEnd, 1);
  // Three entries make the panel 75 + 31 = 106 high, so it reaches down to about 428.89.
  EXPECT_NEAR(panel->minY(), cardsEnd - 75 - 2 * 15.5, 1);
}

}  // namespace
}  // namespace quorvel::report
