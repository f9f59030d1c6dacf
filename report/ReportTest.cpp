/*
 * Exercises the model that turns a parsed request into a report. Small builders make a request
 * that is admitted, and the cases alter it, so that the verdict can be traced to the alteration.
 * Wrong input meets one of two fates: a broken required key or a page outside its limits makes
 * Report::from return nothing for the whole request, while a wrong optional value is defaulted,
 * clamped or cut and the request stays admitted. The first two tests cover refusals, the later
 * ones mainly what the getters give for odd values.
 */
#include "report/Report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "platform/RegularExpression.h"

namespace quorvel::report {
namespace {

using Json = nlohmann::json;

// "ع" (U+0639) followed by a fatha (U+064E): two code points, one character.
const std::string kVowelledLetter = "\xD8\xB9\xD9\x8E";

// The count is of pieces, not bytes: repeat(kVowelledLetter, 199) is 796 bytes and 398 code points
// but 199 characters, so a limit counted in the wrong unit shows up as a failed case.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Rows get as many cells as there are headers, since a row of another length makes the page
// inadmissible. tablePage(3, 2) has headers h0 to h2 and two rows of three cells. The default, one
// header and no rows, is already enough content for a page.
Json tablePage(std::size_t headers = 1, std::size_t rows = 0) {
  Json page = {{"headers", Json::array()}, {"rows", Json::array()}};
  for (std::size_t h = 0; h < headers; ++h) page["headers"].push_back("h" + std::to_string(h));
  for (std::size_t r = 0; r < rows; ++r) page["rows"].push_back(Json(std::vector<std::string>(headers, "c")));
  return page;
}

// Holds just the five keys a request must have, with valid values. The pages are put in as given,
// so a case can pass an empty list or even an object.
Json request(Json pages = Json::array({tablePage()})) {
  return {{"title", "تقرير"}, {"subtitle", ""}, {"kind", "daily"}, {"orientation", "portrait"}, {"pages", pages}};
}

// The object is taken by value, so the caller's copy stays as it was and calls can be nested to
// set several keys. An existing key is replaced, a new one added.
Json withKey(Json object, const std::string& key, Json value) {
  object[key] = std::move(value);
  return object;
}

Json without(Json object, const std::string& key) {
  object.erase(key);
  return object;
}

// The vector converts to a JSON array for any count, including 0 and 1, with no brace list that
// could be read as an object.
Json pages(std::size_t count) { return Json(std::vector<Json>(count, tablePage())); }

Json objects(std::size_t count, const Json& element = Json::object()) {
  return Json(std::vector<Json>(count, element));
}

// A section is a table with a title, so the page builder supplies its headers and rows.
Json sectionWith(std::size_t headers, std::size_t rows) {
  Json section = tablePage(headers, rows);
  section["title"] = "قسم";
  return section;
}

struct RequestCase {
  const char* name;
  Json object;
  bool accepted;
};

TEST(Report, AdmitsOrRefusesTheWholeRequest) {
  // Lengths are tried on both sides of the bound: a title passes at 199 characters and fails at
  // 200, a subtitle at 249 and 250. A character here is what a reader sees as one, so a letter
  // with its vowel mark counts once and so does a CR LF pair. Required texts may be empty but must
  // be strings.
  const RequestCase cases[] = {
      {"minimal request", request(), true},
      {"unknown keys are ignored", withKey(withKey(request(), "exportRequestId", "X"), "dataset", 3), true},
      {"title of 199 characters", withKey(request(), "title", repeat("a", 199)), true},
      {"title of 200 characters", withKey(request(), "title", repeat("a", 200)), false},
      {"title of 199 vowelled letters (398 code points)", withKey(request(), "title", repeat(kVowelledLetter, 199)),
       true},
      {"title of 200 vowelled letters", withKey(request(), "title", repeat(kVowelledLetter, 200)), false},
      {"title of 199 CR LF pairs", withKey(request(), "title", repeat("\r\n", 199)), true},
      {"empty title", withKey(request(), "title", ""), true},
      {"title as a number", withKey(request(), "title", 5), false},
      {"title as a Boolean", withKey(request(), "title", true), false},
      {"title as null", withKey(request(), "title", nullptr), false},
      {"missing title", without(request(), "title"), false},
      {"subtitle of 249 characters", withKey(request(), "subtitle", repeat("ب", 249)), true},
      {"subtitle of 250 characters", withKey(request(), "subtitle", repeat("ب", 250)), false},
      {"subtitle as a list", withKey(request(), "subtitle", Json::array({"a"})), false},
      {"missing subtitle", without(request(), "subtitle"), false},
      {"empty kind", withKey(request(), "kind", ""), true},
      {"kind as a number", withKey(request(), "kind", 1), false},
      {"missing kind", without(request(), "kind"), false},
      {"landscape", withKey(request(), "orientation", "landscape"), true},
      {"orientation Portrait", withKey(request(), "orientation", "Portrait"), false},
      {"orientation with a space", withKey(request(), "orientation", "portrait "), false},
      {"missing orientation", without(request(), "orientation"), false},
      {"no pages", request(Json::array()), false},
      {"700 pages", request(pages(700)), true},
      {"701 pages", request(pages(701)), false},
      {"a number among the pages", request(Json::array({tablePage(), 3, tablePage()})), false},
      {"pages as an object", request(tablePage()), false},
      {"missing pages", without(request(), "pages"), false},
      {"last of 700 pages over its limits",
       [] {
         Json list = pages(700);
         // Index 699 is the last page, and 13 headers is one more than a daily page may have. One
         // bad page at the very end must still refuse the whole request.
         list[699] = tablePage(13);
         return request(list);
       }(),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(Report::from(c.object).has_value(), c.accepted) << c.name;

  // The first value wraps a valid request in an array; it must not be unwrapped.
  for (const Json& notAnObject : {Json::array({request()}), Json("x"), Json(nullptr), Json(1)}) {
    EXPECT_FALSE(Report::from(notAnObject).has_value()) << notAnObject.dump();
  }
}

struct PageCase {
  const char* name;
  const char* kind;
  Json page;
  bool within;
};

TEST(Report, TestsEveryPageAgainstItsLimits) {
  const Json badge = {{"title", "t"}};
  // The kind chooses the table bounds: 12 headers by 32 rows normally, 35 by 21 for the exact text
  // "absence-matrix". A list with one element of the wrong type counts as empty as a whole, which
  // may leave a page valid through its other content or leave it with none. Identity cells alone
  // are not content. The 24 rows allowed to sections are a sum over the page: 10 + 14 passes, 10 +
  // 15 does not.
  const PageCase cases[] = {
      {"32 rows of 12 headers", "daily", tablePage(12, 32), true},
      {"33 rows", "daily", tablePage(12, 33), false},
      {"13 headers", "daily", tablePage(13), false},
      {"35 headers outside the matrix", "monthly", tablePage(35), false},
      {"matrix of 21 rows and 35 headers", "absence-matrix", tablePage(35, 21), true},
      {"matrix of 22 rows", "absence-matrix", tablePage(35, 22), false},
      {"matrix of 36 headers", "absence-matrix", tablePage(36), false},
      {"kind only like the matrix", "Absence-matrix", tablePage(35), false},
      {"a row one cell short", "daily", [] {
         Json page = tablePage(3, 2);
         // Removes the third cell of the second row, leaving two cells under three headers while
         // the first row still fits.
         page["rows"][1].erase(2);
         return page;
       }(), false},
      {"a header that is a number empties the headers, and the rows no longer fit", "daily",
       {{"headers", Json::array({"a", 1})}, {"rows", Json::array({Json::array({"x", "y"})})}}, false},
      {"a header that is a number leaves a page of cards", "daily",
       {{"headers", Json::array({"a", 1})}, {"badges", Json::array({badge})}}, true},
      {"a cell that is a number empties the rows", "daily",
       {{"headers", Json::array({"a", "b"})}, {"rows", Json::array({Json::array({"x", 2}), Json::array({"x"})})}}, true},
      {"empty rows without headers beside a card", "daily", {{"rows", Json::array({Json::array()})}, {"badges", Json::array({badge})}}, true},
      {"empty rows without headers alone", "daily", {{"rows", Json::array({Json::array()})}}, false},
      {"identity cells alone", "individual", {{"identity", objects(3, badge)}}, false},
      {"one graph card", "daily", {{"graphs", Json::array({badge})}}, true},
      {"one late entry", "daily", {{"lateEntries", objects(1)}}, true},
      {"one group", "daily", {{"groups", objects(1)}}, true},
      {"one analytics bar", "daily", {{"analyticsBars", objects(1)}}, true},
      {"empty page", "daily", Json::object(), false},
      {"sections of 24 rows together", "daily", {{"sections", Json::array({sectionWith(7, 10), sectionWith(1, 14)})}}, true},
      {"sections of 25 rows together", "daily", {{"sections", Json::array({sectionWith(7, 10), sectionWith(1, 15)})}}, false},
      {"three sections", "daily", {{"sections", objects(3, sectionWith(1, 0))}}, true},
      {"a fourth section", "daily", {{"sections", objects(4, sectionWith(1, 0))}}, false},
      {"a section without headers", "daily", {{"sections", Json::array({sectionWith(0, 0)})}}, false},
      {"a section of 8 headers", "daily", {{"sections", Json::array({sectionWith(8, 0)})}}, false},
      {"a section row one cell long", "daily", [] {
         Json section = sectionWith(2, 1);
         // One cell under two headers: section rows must match their own headers, as rows of the
         // main table do.
         section["rows"][0] = Json::array({"x"});
         return Json{{"sections", Json::array({section})}};
       }(), false},
      {"12 analytics bars", "daily", {{"analyticsBars", objects(12)}}, true},
      {"13 analytics bars", "daily", {{"analyticsBars", objects(13)}}, false},
      {"24 late entries", "daily", {{"lateEntries", objects(24)}}, true},
      {"25 late entries", "daily", {{"lateEntries", objects(25)}}, false},
      {"4 groups", "daily", {{"groups", objects(4)}}, true},
      {"5 groups", "daily", {{"groups", objects(5)}}, false},
      {"8 badges", "daily", {{"badges", objects(8)}}, true},
      {"9 badges", "daily", {{"badges", objects(9)}}, false},
      {"9 badges given with one number: no badges, no content", "daily", [] {
         Json list = objects(9);
         // Replaces one of the nine objects by a number, so the list is no longer made of objects
         // only and counts as empty, leaving the page without content.
         list[4] = 4;
         return Json{{"badges", list}};
       }(), false},
      {"a group of 12 bars keeps 8", "daily", {{"groups", Json::array({Json{{"bars", objects(12)}}})}}, true},
      {"many identity cells and graphs", "daily", {{"identity", objects(50)}, {"graphs", objects(50)}}, true},
  };
  for (const auto& c : cases) {
    // Each page is judged twice, directly and inside a request, so that the two entry points
    // cannot drift apart.
    EXPECT_EQ(Report::pageWithinLimits(ReportPage(c.page), c.kind), c.within) << c.name;
    // The page under test comes second, behind one that fits every kind used here, so it alone
    // decides the verdict and a check of the first page only would be noticed.
    Json object = request(Json::array({tablePage(), c.page}));
    // The builder's kind is "daily"; without this line the matrix pages would be held to the
    // ordinary bounds.
    object["kind"] = c.kind;
    EXPECT_EQ(Report::from(object).has_value(), c.within) << c.name << " (in a request)";
  }
}

TEST(Report, KeepsTheTopLevelTextsAndCutsTheNames) {
  Json object = request();
  // 199 characters is the longest title admitted. A longer one refuses the request, whereas the
  // names below are shortened to 110 characters.
  object["title"] = repeat(kVowelledLetter, 199);
  object["education"] = repeat(kVowelledLetter, 120);
  object["school"] = "مدرسة";
  // Unlike the title, this text is optional in type: a number reads as empty and does not refuse
  // the request.
  object["attendanceOfficer"] = 7;
  // Exactly at the cut of 110, so it must come back whole.
  object["principal"] = repeat("x", 110);
  object["periodStart"] = "2026-12-31";
  // Month and day lack their leading zeros, so the date is dropped while the request is still
  // admitted.
  object["periodEnd"] = "2026-1-5";
  const auto report = Report::from(object);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->title(), repeat(kVowelledLetter, 199));  // never cut
  EXPECT_EQ(report->kind(), "daily");
  EXPECT_EQ(report->orientation(), "portrait");
  EXPECT_EQ(report->education(), repeat(kVowelledLetter, 110));  // cut between characters, marks kept
  EXPECT_EQ(report->school(), "مدرسة");
  EXPECT_EQ(report->attendanceOfficer(), "");
  EXPECT_EQ(report->principal(), repeat("x", 110));
  EXPECT_EQ(report->periodStart(), "2026-12-31");
  EXPECT_EQ(report->periodEnd(), "");
  EXPECT_EQ(report->pages().size(), 1u);
}

// A period date is a day of the calendar written YYYY-MM-DD and nothing else: a line or paragraph separator
// after it would reach the PDF's file name, and an impossible day would print as a period.
TEST(Report, RetainsOnlyCalendarDates) {
  // The value is Json rather than a string so that numbers and null can be tried too. Some
  // literals below are split in two because a hex escape takes in every hex digit after it: \xA6
  // written directly before 2026 would be read as one long escape.
  const struct {
    Json value;
    std::string kept;
  } cases[] = {
      {"2026-01-31", "2026-01-31"},
      {"2024-02-29", "2024-02-29"},  // a leap year
      {"2000-02-29", "2000-02-29"},  // a leap year by the 400-year rule
      {"0001-01-01", "0001-01-01"},
      {"9999-12-31", "9999-12-31"},
      {"2026-02-30", ""},
      {"2026-02-29", ""},
      {"1900-02-29", ""},  // no leap year by the 100-year rule
      {"2026-04-31", ""},
      {"2026-13-45", ""},
      {"2026-00-10", ""},
      {"2026-01-00", ""},
      {"0000-01-01", ""},
      {"2026-01-31\n", ""},
      {"2026-01-31\r\n", ""},
      {"2026-01-31\xC2\x85", ""},      // NEL
      {"2026-01-31\xE2\x80\xA8", ""},  // LINE SEPARATOR
      {"2026-01-31\xE2\x80\xA9", ""},  // PARAGRAPH SEPARATOR
      {"2026-01-31\xE2\x80\x8F", ""},  // RIGHT-TO-LEFT MARK
      {"\xE2\x81\xA6"
       "2026-01-31",
       ""},  // LEFT-TO-RIGHT ISOLATE
      {"2026-1-5", ""},
      {"2026-10-01T08:00", ""},
      {" 2026-01-31", ""},
      {"2026/01/31", ""},
      {"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA6-01-31", ""},  // Arabic-Indic digits
      {"\xEF\xBC\x92"
       "026-01-31",
       ""},  // a fullwidth digit
      {20260131, ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    const auto report = Report::from(withKey(request(), "periodStart", c.value));
    ASSERT_TRUE(report.has_value()) << c.value.dump();
    EXPECT_EQ(report->periodStart(), c.kept) << c.value.dump();
    // isCalendarDate takes only text, so values of other types are passed as the empty string,
    // which must be refused just as their kept text is empty.
    EXPECT_EQ(Report::isCalendarDate(c.value.is_string() ? c.value.get<std::string>() : ""), !c.kept.empty())
        << c.value.dump();
  }
}

TEST(Report, ReadsValueTextsWhateverTheirType) {
  // Numbers come out with at most 16 significant digits: 1.0 / 3.0 gives sixteen 3s, and
  // 18446744073709551615 is shortened to 1.844674407370955e+19. Integers follow the same form, so
  // 9999999999999999 stays plain while 10000000000000000, with 17 digits, turns into 1e+16. A
  // whole double loses its fraction, negative zero its sign, and null gets a visible text of its
  // own rather than an empty one.
  const struct {
    Json value;
    const char* text;
  } cases[] = {
      {"نص", "نص"},
      {12, "12"},
      {-7, "-7"},
      {12.0, "12"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {1.0 / 3.0, "0.3333333333333333"},
      {9999999999999999, "9999999999999999"},
      {-9999999999999999, "-9999999999999999"},
      {10000000000000000, "1e+16"},
      {1e16, "1e+16"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-07"},
      {18446744073709551615u, "1.844674407370955e+19"},
      {true, "1"},
      {false, "0"},
      {nullptr, "<null>"},
      {Json::array({1, "a"}), "[1,\"a\"]"},
      {Json::object({{"k", 1}}), "{\"k\":1}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reportBadgeFrom(Json{{"value", c.value}}).value, c.text) << c.value.dump();
  }
}

TEST(Report, BuildsCardsAndGroupsWithTheirDefaults) {
  const ReportBadge empty = reportBadgeFrom(Json::object());
  EXPECT_EQ(empty.title, "");
  EXPECT_EQ(empty.tone, "blue");
  // A key that is present with null is not a missing key: the default applies only when the key is
  // absent.
  EXPECT_EQ(reportBadgeFrom(Json{{"tone", nullptr}}).tone, "<null>");
  EXPECT_EQ(reportBadgeFrom(Json{{"icon", "late"}, {"note", 3}}).icon, "late");
  EXPECT_EQ(reportBadgeFrom(Json::array()).tone, "blue");  // not an object: every default

  const ReportGroup group{Json::object()};
  EXPECT_EQ(group.tone(), "blue");
  EXPECT_EQ(group.totalLabel(), "الإجمالي");
  EXPECT_EQ(group.total(), "\u2014");
  EXPECT_EQ(group.emptyMessage(), "لا توجد حالات مسجلة خلال الفترة");
  EXPECT_TRUE(group.bars().empty());

  Json bars = Json::array();
  // Names run from n0 to n11, so a last kept bar of n7 proves that the first eight are kept, in
  // order.
  for (int i = 0; i < 12; ++i) bars.push_back({{"name", "n" + std::to_string(i)}});
  const ReportGroup twelve{Json{{"bars", bars}}};
  ASSERT_EQ(twelve.bars().size(), 8u);
  EXPECT_EQ(twelve.bars().back().name(), "n7");
  // Index 11 lies beyond the eight bars that would be kept, yet it still empties the list: the
  // element types are checked before the list is cut.
  bars[11] = "not an object";
  EXPECT_TRUE(ReportGroup(Json{{"bars", bars}}).bars().empty());
}

TEST(Report, ReadsBarsNumbersAndFlags) {
  EXPECT_EQ(ReportBar(Json{{"value", 7}}).quantity(), "7");
  // The bar's value stands in for the quantity only when that key is absent; a null quantity is
  // used as it is and reads as "<null>".
  EXPECT_EQ(ReportBar(Json{{"value", 7}, {"quantity", nullptr}}).quantity(), "<null>");
  EXPECT_EQ(ReportBar(Json{{"value", 7}, {"quantity", "٣"}}).quantity(), "٣");
  EXPECT_EQ(ReportBar(Json::object()).quantity(), "");
  EXPECT_EQ(ReportBar(Json{{"period", repeat(kVowelledLetter, 50)}}).period(), repeat(kVowelledLetter, 45));
  // The period must be a string, so a number gives an empty text, while the quantity above turns
  // the number 7 into "7".
  EXPECT_EQ(ReportBar(Json{{"period", 5}}).period(), "");

  // Finite numbers are clamped to 0 to 100, so 1e300 gives 100, but infinity and NaN are treated
  // as no number and give 0. Booleans count as 1 and 0; the string "50" is not converted.
  const struct {
    Json value;
    double ratio;
  } ratios[] = {{150, 100},
                {-5, 0},
                {"50", 0},
                {true, 1},
                {false, 0},
                {42.5, 42.5},
                {nullptr, 0},
                {Json::array({50}), 0},
                {1e300, 100},
                {std::numeric_limits<double>::infinity(), 0},
                {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : ratios) EXPECT_EQ(ReportBar(Json{{"ratio", c.value}}).ratio(), c.ratio) << c.value.dump();

  // Only true and a number equal to 1 set the flag. Other non-zero numbers do not, so this is
  // stricter than the usual conversion to bool.
  const struct {
    Json value;
    bool qualified;
  } flags[] = {{true, true},  {false, false}, {1, true},    {0, false},      {1.0, true},
               {-0.0, false}, {2, false},     {0.5, false}, {"true", false}, {nullptr, false}};
  for (const auto& c : flags)
    EXPECT_EQ(ReportBar(Json{{"qualified", c.value}}).qualified(), c.qualified) << c.value.dump();
}

TEST(Report, ClampsMinutesAndAnalytics) {
  // Fractions are dropped (12.9 gives 12) and the result is held to 0 to 100000. The extreme
  // values matter because converting 1e300 straight to a 64-bit integer is undefined in C++, and
  // 18446744073709551615 reinterpreted as signed would be -1 and end up as 0 instead of the upper
  // bound.
  const struct {
    Json value;
    std::int64_t minutes;
  } minutes[] = {{12.9, 12},
                 {-12.9, 0},
                 {200000, 100000},
                 {-3, 0},
                 {100000, 100000},
                 {true, 1},
                 {"5", 0},
                 {1e300, 100000},
                 {-1e300, 0},
                 {18446744073709551615u, 100000},
                 {std::numeric_limits<std::int64_t>::min(), 0},
                 {nullptr, 0}};
  for (const auto& c : minutes) {
    EXPECT_EQ(ReportLateEntry(Json{{"minutes", c.value}}).minutes(), c.minutes) << c.value.dump();
  }
  EXPECT_EQ(ReportLateEntry(Json{{"name", "x"}}).minutes(), 0);

  // One bar mixes the rules: the name takes a number as text, a negative count rises to 0, a count
  // given as a string reads as 0, and fractions survive, unlike in minutes.
  const ReportAnalyticBar bar{
      Json{{"name", 3}, {"present", -2}, {"absent", 1e300}, {"permission", "4"}, {"workdays", 21.5}, {"available", 1}}};
  EXPECT_EQ(bar.name(), "3");
  EXPECT_EQ(bar.present(), 0);
  EXPECT_EQ(bar.absent(), 1e300);  // no upper bound
  EXPECT_EQ(bar.permission(), 0);
  EXPECT_EQ(bar.workdays(), 21.5);
  EXPECT_TRUE(bar.available());
  EXPECT_FALSE(ReportAnalyticBar(Json::object()).available());
}

TEST(Report, ReadsPageCaptionsAndFlags) {
  const ReportPage defaults{Json::object()};
  EXPECT_EQ(defaults.analyticsUnit(), "count");
  EXPECT_TRUE(defaults.showSignatures());

  EXPECT_EQ(ReportPage(Json{{"analyticsUnit", "rate"}}).analyticsUnit(), "rate");
  // The match is exact in case; a text other than "rate" falls back to "count".
  EXPECT_EQ(ReportPage(Json{{"analyticsUnit", "RATE"}}).analyticsUnit(), "count");
  EXPECT_FALSE(ReportPage(Json{{"showSignatures", 0}}).showSignatures());
  EXPECT_FALSE(ReportPage(Json{{"showSignatures", false}}).showSignatures());
  // Signatures are shown by default and a value that is neither a Boolean nor a number leaves that
  // default, so the string "false" does not hide them.
  EXPECT_TRUE(ReportPage(Json{{"showSignatures", "false"}}).showSignatures());
  EXPECT_TRUE(ReportPage(Json{{"showSignatures", nullptr}}).showSignatures());

  // Each caption and section text is longer than its limit, some by a single character (181 for
  // 180, 61 for 60, 301 for 300), to catch a cut that is off by one. The vowelled letters check
  // that the cut counts characters and keeps the marks.
  const ReportPage cut{
      Json{{"sectionTitle", repeat(kVowelledLetter, 200)},
           {"dailySubtitle", repeat("d", 181)},
           {"analyticsMethod", repeat("m", 900)},
           {"headers", Json::array({repeat("h", 400)})},
           {"rows", Json::array({Json::array({repeat("c", 400)})})},
           {"sections", Json::array({Json{{"title", repeat("t", 111)},
                                          {"headers", Json::array({repeat(kVowelledLetter, 61)})},
                                          {"rows", Json::array({Json::array({repeat("r", 301)})})}}})}}};
  EXPECT_EQ(cut.sectionTitle(), repeat(kVowelledLetter, 180));
  EXPECT_EQ(cut.dailySubtitle(), repeat("d", 180));
  EXPECT_EQ(cut.analyticsMethod(), repeat("m", 850));
  EXPECT_EQ(cut.headers()[0].size(), 400u);  // the main table is not cut
  EXPECT_EQ(cut.rows()[0][0].size(), 400u);
  // Stops the test here if the section was dropped, since the lines below index into the list.
  ASSERT_EQ(cut.sections().size(), 1u);
  EXPECT_EQ(cut.sections()[0].title(), repeat("t", 110));
  EXPECT_EQ(cut.sections()[0].headers()[0], repeat(kVowelledLetter, 60));
  EXPECT_EQ(cut.sections()[0].rows()[0][0], repeat("r", 300));
}

}  // namespace
}  // namespace quorvel::report
