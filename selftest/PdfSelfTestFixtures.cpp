/*
 * Builds a fixed list of synthetic report requests with Arabic text. Row functions turn a row
 * number into cells, rowsFrom runs one of them over a range, table joins the rows with a header,
 * and page builders add optional keys such as badges, groups or bars. pdfSelfTestFixtures pairs
 * the pages with a kind and orientation, and pdfSelfTestRequest wraps one entry as a request. The
 * shared cards and headers are namespace constants built at start-up, so the list must not be
 * requested from a static initialiser in another source file.
 */
#include "selftest/PdfSelfTestFixtures.h"

#include <cstdio>
#include <utility>

namespace quorvel::selftest {

using Json = nlohmann::json;

namespace {

using Texts = std::vector<std::string>;

std::string number(int n) { return std::to_string(n); }

std::string formatted(const char* format, long long value) {
  char buffer[32];
  // snprintf cuts the text at 31 characters; the longest result here, such as "1010000001", has
  // 10.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

Json card(const char* title, const char* value, const char* note, const char* tone) {
  // nlohmann::json turns a braced list into an object only while each element is a pair that
  // starts with a string; one odd element would make the whole list an array.
  return {{"title", title}, {"value", value}, {"note", note}, {"tone", tone}};
}

Json copies(const Json& value, int count) {
  // Starting from an array, not a default value, makes a count of 0 give [] instead of null.
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(value);
  return list;
}

// Both keys are present even for table({}, {}), which gives empty arrays. Readers can therefore
// loop over "rows" without testing for it first.
Json table(const Texts& headers, const std::vector<Texts>& rows) {
  Json page = Json::object();
  page["headers"] = headers;
  page["rows"] = Json::array();
  for (const Texts& row : rows) page["rows"].push_back(row);
  return page;
}

// Both ends are included and row numbers start where the caller says: 1 to 17 gives 17 rows, and a
// first above last gives none.
template <typename Rule>
std::vector<Texts> rowsFrom(int first, int last, Rule rule) {
  std::vector<Texts> rows;
  for (int n = first; n <= last; ++n) rows.push_back(rule(n));
  return rows;
}

// ---- Shared parts of the daily and monthly reports ----

const Json kFullDisciplineCard = card("انضباط كامل", "12", "85.7%", "green");
const Json kLeaveCard = card("تفصيل الدوام والإجازة", "حضوري 19 • عن بُعد 1", "إجازات 2: إجازة مطولة، سنوية", "green");

// registerRow and monthlyTotalsRow both fill this header, so a column added here needs a cell in
// each of them.
const Texts kRegisterHeader = {"م",       "اسم الموظفـ/ـة", "السجل المدني", "حضور",  "انصراف",
                               "التأخير", "الاستئذان",      "الغياب",       "الحالة"};
const Texts kStaffSummaryHeader = {"م",        "اسم الموظفـ/ـة", "المسمى الوظيفي", "الحالة", "الحضور",
                                   "الانصراف", "التأخير (د)",    "الاستئذان",      "ملاحظات"};
const Texts kDayRosterHeader = {"م",        "اسم الموظفـ/ـة", "السجل المدني", "المسمى الوظيفي",     "الحضور",
                                "الانصراف", "التأخير (س:د)",  "الاستئذان",    "الاستئذان من – إلى", "الحالة"};
const Texts kAbsenceReviewHeader = {"م",  "الموظفـ/ـة", "01", "02", "03",     "04",
                                    "05", "06",         "07", "08", "الغياب", "للمراجعة"};
const Texts kIndividualHeader = {"م", "اليوم", "التاريخ", "الحضور", "الانصراف", "التأخير (س:د)", "الاستئذان", "الحالة"};
const Texts kMonthlyHeader = {"م",
                              "اسم الموظفـ/ـة",
                              "الحضور الفعلي",
                              "الحضور عن بُعد المعتمد",
                              "الدوام عن بُعد بانتظار الإثبات",
                              "الإجازات (العدد والنوع)"};

// Three leading columns, 23 days and a total make 27. The day range must stay the same as in
// absenceMonthRow, or the cells slip out from under their headers.
Texts absenceMonthHeader() {
  Texts headers = {"م", "اسم الموظفـ/ـة", "السجل المدني"};
  for (int d = 1; d <= 23; ++d) headers.push_back(formatted("%02d/11", d));
  headers.push_back("مجموع الغياب");
  return headers;
}

Texts registerRow(int n) {
  return {number(n), "سجل تجريبي رباعية الاسم", "0000000000", "06:45", "13:30", "00:00", "00:00", "—", "حضور"};
}

Texts staffSummaryRow(int n) {
  return {number(n), "سجل تدريبي ذو اسم عربي طويل", "معلمـ/ـة", "حضور", "06:49", "12:30", "4", "—", "—"};
}

Texts dayRosterRow(int n) {
  // One flag drives both permission cells, so an interval never appears without its type: row 2
  // has "شخصي" with "10:00 – 11:30", row 3 has a dash in both.
  const bool even = n % 2 == 0;
  return {number(n),
          "سجل اختبار ذات اسم رباعي طويل",
          "0000000000",
          "مسمى وظيفي تجريبي",
          "06:53",
          "13:30",
          "00:08",
          even ? "شخصي" : "—",
          even ? "10:00 – 11:30" : "—",
          "حضور"};
}

Texts absenceReviewRow(int n) {
  // Eight marks fill the columns "01" to "08", using seven different signs with "ح" at both ends.
  // The single "غ" agrees with the 1 under "الغياب".
  return {number(n), "سجل تدريبي رباعية الاسم", "ح", "غ", "ب", "إ", "ر", "ع", "؟", "ح", "1", "1"};
}

Texts absenceMonthRow(int n) {
  Texts row = {number(n), "سجل اختبار ذات اسم عربي طويل", formatted("%010lld", 1010000000LL + n)};
  // The mark depends on row and day together, so absences run diagonally across the table: row 1
  // has them on days 6, 13 and 20, row 2 on days 5, 12 and 19. The closing total is fixed text and
  // does not follow these marks.
  for (int d = 1; d <= 23; ++d) row.push_back((n + d) % 7 == 0 ? "غ" : "ح");
  row.push_back("3");
  return row;
}

// The day number is put into an October date, so it must stay within 1 to 31. The weekday name
// does not change with it.
Texts individualDayRow(int d) {
  return {number(d), "الثلاثاء", formatted("%02d/10/2026", d),           "06:45", "13:30",
          "00:00",   "—",        d == 16 ? "إجازة اليوم الوطني" : "حضور"};
}

Texts monthlyRow(int n) {
  return {number(n), "سجل تجريبي ذات اسم طويل", "13", "2", "1", "2 • إجازة مطولة: 1، إجازة سنوية: 1"};
}

Texts monthlyTotalsRow(int n) {
  return {number(n), "سجل تجريبي رباعية الاسم", "0000000000", "15", "0", "0", "0", "00:00", "100%"};
}

// "value" is the text "100%" and "ratio" the same figure as a number; change them together.
Json disciplineBar(int i) {
  return {{"name", "السجل التجريبي ذو الاسم الرباعي الطويل رقم " + number(i)},
          {"job", "مسمى إداري تجريبي أول"},
          {"period", "5 يوم • حتى 11/11"},
          {"value", "100%"},
          {"quantity", "0 / 0 / 0"},
          {"qualified", true},
          {"ratio", 100}};
}

Json topEightGroup() {
  Json bars = Json::array();
  // The count matches the 8 written into the title.
  for (int i = 1; i <= 8; ++i) bars.push_back(disciplineBar(i));
  return {{"title", "أفضل 8 من حيث الانضباط"}, {"detail", "أيام العمل مكتملة"}, {"tone", "green"}, {"bars", bars}};
}

Json lateEntries(const std::string& prefix, int count) {
  Json entries = Json::array();
  // Minutes are numbers growing by 7 per entry: 8 entries end at 56, while 17 end at 119 and so
  // pass the one-hour mark.
  for (int n = 1; n <= count; ++n) entries.push_back({{"name", prefix + number(n)}, {"minutes", 7 * n}});
  return entries;
}

Json registerPage() { return table(kRegisterHeader, rowsFrom(1, 17, registerRow)); }

Json lateArrivalsPage() {
  // The table is empty here, so the page's content is the late entries alone.
  Json page = table({}, {});
  page["lateEntries"] = lateEntries("السجل التجريبي رباعية الاسم الطويل رقم ", 17);
  return page;
}

Json combinedDayPage() {
  Json page = table(kRegisterHeader, rowsFrom(1, 3, registerRow));
  page["badges"] = copies(kFullDisciplineCard, 5);
  page["lateEntries"] = lateEntries("السجل التجريبي رقم ", 8);
  return page;
}

Json disciplineDashboardPage() {
  Json page = table({}, {});
  page["graphs"] = copies(kFullDisciplineCard, 4);
  // Four groups of eight bars put 32 bars on one page.
  page["groups"] = copies(topEightGroup(), 4);
  return page;
}

Json individualPage(int lastDay, int badgeCount, bool leaveCard) {
  Json page = table(kIndividualHeader, rowsFrom(1, lastDay, individualDayRow));
  page["identity"] = copies(kFullDisciplineCard, 3);
  // A badgeCount of 0 leaves the key out altogether, and leaveCard then has no effect. With 5 and
  // true the page gets 6 badges, the leave card last.
  if (badgeCount > 0) {
    page["badges"] = copies(kFullDisciplineCard, badgeCount);
    if (leaveCard) page["badges"].push_back(kLeaveCard);
  }
  return page;
}

// ---- Shared parts of the rankings, audits, analytics and permission reports ----

Json permissionCards() {
  // The last card is the sum of the first and third, 51 + 34 = 85, so these three values change
  // together.
  return Json::array({card("الاستئذانات الشخصية", "51", "حالات", "gold"),
                      card("مدة الاستئذانات الشخصية", "25:30", "ساعة : دقيقة", "blue"),
                      card("الاستئذانات الرسمية", "34", "أيام", "green"),
                      card("إجمالي الاستئذانات", "85", "وفق احتساب الكشف", "red")});
}

Json emptyTopEightGroup() {
  return {{"title", "أفضل 8 من حيث الانضباط"},
          {"detail", "اكتمال البيانات مطلوب"},
          {"tone", "green"},
          {"bars", Json::array()},
          {"emptyMessage", "لا توجد حالات مستوفية للشروط"}};
}

// The four counts are all int, so the compiler does not notice a swapped pair. The call with 18,
// 2, 1, 20 means 18 present, 2 absent, 1 permission and 20 workdays.
Json analyticsBar(const std::string& name, int present, int absent, int permission, int workdays, bool available) {
  return {{"name", name},         {"present", present},    {"absent", absent}, {"permission", permission},
          {"workdays", workdays}, {"available", available}};
}

const Texts kLateHeader = {"اسم الموظفـ/ـة", "المسمى", "التاريخ", "الحضور", "بداية الطابور", "الدقائق", "التأخير"};
const Texts kRemoteLeaveHeader = {"اسم الموظفـ/ـة",  "الحضور الفعلي", "حضور عن بُعد معتمد",
                                  "بانتظار الإثبات", "إجازات",        "نوع الإجازات"};
const Texts kImportAuditHeader = {"تاريخ الاعتماد", "ملف المصدر", "إضافة",    "تحديث",
                                  "مكرر",           "تعارض",      "غير صالح", "غير مطابق"};
const Texts kPermissionHeader = {"م",           "اسم الموظفـ/ـة",   "المسمى الوظيفي", "شخصي",
                                 "رسمي",        "استئذان شخصي",     "استئذان رسمي",   "مدة الشخصية",
                                 "مدة الرسمية", "مجموع الاستئذانات"};
const Texts kMonthRateHeader = {"الشهر", "الحضور"};
const Texts kPeriodCountHeader = {"الفترة", "الحضور", "الغياب"};

Texts lateRow(int n) {
  // The cells agree with each other: 06:56 less 06:45 is 11 minutes, shown as "11" and as "00:11".
  return {"سجل تجريبي باسم طويل " + number(n), "معلمـ/ـة", "20/10/2026", "06:56", "06:45", "11", "00:11"};
}

Texts remoteLeaveRow(int n) { return {"سجل تجريبي " + number(n), "18", "2", "1", "2", "إجازة مرضية وإجازة مطولة"}; }

// The row number goes unused, but the parameter stays because rowsFrom passes one to each rule.
Texts importAuditRow(int) { return {"28/10/2026", "بيانات كورفل التدريبية.xlsx", "550", "25", "6", "1", "0", "0"}; }

Texts permissionRow(int n) {
  // Counts match the lists beside them: three days for 3 personal, two for 2 official, and 5 in
  // total.
  return {
      number(n), "سجل اختبار غير حقيقي " + number(n), "مسمى اختبار", "3", "2", "05، 06، 07", "10، 11", "01:30", "2/يوم",
      "5"};
}

Json analyticsPage(const Texts& headers, const std::vector<Texts>& rows, const char* unit, Json bars, bool signatures) {
  Json page = table(headers, rows);
  // The key is written only when true, so a page without signatures lacks it instead of holding
  // false.
  if (signatures) page["showSignatures"] = true;
  page["badges"] = copies(kFullDisciplineCard, 4);
  page["analyticsUnit"] = unit;
  page["analyticsBars"] = std::move(bars);
  return page;
}

// Taking a vector makes the braces at each call a list of pages, so a single page still becomes an
// array of one element.
PdfSelfTestFixture fixture(const char* kind, const char* orientation, std::vector<Json> pages) {
  return {kind, orientation, Json(std::move(pages))};
}

}  // namespace

std::vector<PdfSelfTestFixture> pdfSelfTestFixtures() {
  // Position is the identity of a fixture: the tests address entries by their 1-based place, so an
  // entry inserted in the middle shifts all later ones.
  std::vector<PdfSelfTestFixture> list;

  // 1-12: daily and monthly reports.
  {
    Json page = table(kStaffSummaryHeader, rowsFrom(1, 9, staffSummaryRow));
    page["badges"] = copies(kFullDisciplineCard, 6);
    list.push_back(fixture("daily-summary", "landscape", {page}));
  }
  {
    Json page = table(kDayRosterHeader, rowsFrom(1, 9, dayRosterRow));
    // Same kind as the entry before, but with another column set and a subtitle of its own on the
    // page.
    page["dailySubtitle"] = "الفصل الدراسي الأول • الأربعاء 04/11/2026 • دوام حضوري";
    page["badges"] = copies(kFullDisciplineCard, 4);
    list.push_back(fixture("daily-summary", "landscape", {page}));
  }
  list.push_back(
      fixture("absence-matrix", "landscape", {table(kAbsenceReviewHeader, rowsFrom(1, 18, absenceReviewRow))}));
  list.push_back(
      fixture("absence-matrix", "landscape", {table(absenceMonthHeader(), rowsFrom(1, 21, absenceMonthRow))}));
  list.push_back(fixture("daily", "landscape", {registerPage(), lateArrivalsPage()}));
  list.push_back(fixture("daily-combined", "landscape", {combinedDayPage()}));
  // Three sizes of the same report: 17 days without badges, the full 31 days with five, and 23
  // days with five plus the leave card.
  list.push_back(fixture("individual", "portrait", {individualPage(17, 0, false)}));
  list.push_back(fixture("individual", "portrait", {individualPage(31, 5, false)}));
  list.push_back(fixture("individual", "portrait", {individualPage(23, 5, true)}));
  list.push_back(fixture("monthly", "landscape", {table(kMonthlyHeader, rowsFrom(1, 18, monthlyRow))}));
  list.push_back(fixture("monthly", "landscape", {registerPage(), disciplineDashboardPage()}));
  list.push_back(fixture("monthly", "landscape", {table(kRegisterHeader, rowsFrom(1, 22, monthlyTotalsRow))}));

  // 13-23: rankings, audits, analytics and permissions, all landscape.
  list.push_back(fixture("rankings", "landscape", {disciplineDashboardPage()}));
  {
    Json page = table({}, {});
    page["graphs"] = copies(kFullDisciplineCard, 4);
    // Same layout as the filled rankings page, but the groups have no bars and carry an
    // "emptyMessage" instead.
    page["groups"] = copies(emptyTopEightGroup(), 4);
    list.push_back(fixture("rankings-empty", "landscape", {page}));
  }
  {
    Json page = table(kRegisterHeader, rowsFrom(1, 8, registerRow));
    page["identity"] = copies(kFullDisciplineCard, 3);
    list.push_back(fixture("search", "landscape", {page}));
  }
  list.push_back(fixture("late", "landscape", {table(kLateHeader, rowsFrom(1, 19, lateRow))}));
  list.push_back(fixture("remote-leave", "landscape", {table(kRemoteLeaveHeader, rowsFrom(1, 19, remoteLeaveRow))}));
  list.push_back(fixture("import-audit", "landscape", {table(kImportAuditHeader, rowsFrom(1, 15, importAuditRow))}));
  // Json::array keeps the single bar as a list of one.
  list.push_back(fixture("analytics", "landscape",
                         {analyticsPage(kMonthRateHeader, {{"شهر أول", "18"}}, "rate",
                                        Json::array({analyticsBar("شهر أول", 18, 2, 1, 20, true)}), true)}));
  // The table repeats the bar figures as text, 18 and 2, then 15 and 4, so an edit belongs in both
  // places.
  list.push_back(fixture("analytics", "landscape",
                         {analyticsPage(kPeriodCountHeader, {{"فترة أ", "18", "2"}, {"فترة ب", "15", "4"}}, "count",
                                        Json::array({analyticsBar("فترة أ", 18, 2, 1, 20, true),
                                                     analyticsBar("فترة ب", 15, 4, 2, 19, true)}),
                                        true)}));
  {
    Json bars = Json::array();
    // Month 7 is the one bar marked unavailable, although its counts are filled in: 15 present out
    // of 19 workdays.
    for (int n = 1; n <= 12; ++n) bars.push_back(analyticsBar("الشهر " + number(n), n + 8, 2, 1, n + 12, n != 7));
    list.push_back(fixture("analytics", "landscape", {analyticsPage({}, {}, "rate", bars, false)}));
  }
  // The rows are built once and then cut, so numbering runs on across the page break: 1 to 20,
  // then 21 to 37. The cut needs at least 20 rows.
  const std::vector<Texts> permissionRows = rowsFrom(1, 37, permissionRow);
  const std::vector<Texts> firstTwenty(permissionRows.begin(), permissionRows.begin() + 20);
  const std::vector<Texts> lastSeventeen(permissionRows.begin() + 20, permissionRows.end());
  {
    Json page = table(kPermissionHeader, firstTwenty);
    page["badges"] = permissionCards();
    page["showSignatures"] = true;
    list.push_back(fixture("permission-monthly", "landscape", {page}));
  }
  {
    Json first = table(kPermissionHeader, firstTwenty);
    // Here the flag is present and false, and the page has no badges; cards and signatures go on
    // the last page.
    first["showSignatures"] = false;
    Json second = table(kPermissionHeader, lastSeventeen);
    second["badges"] = permissionCards();
    second["showSignatures"] = true;
    list.push_back(fixture("permission-monthly", "landscape", {first, second}));
  }
  return list;
}

// The values are copied into the request, so the fixture stays as it was and can be used again.
Json pdfSelfTestRequest(const PdfSelfTestFixture& fixture) {
  return {{"title", "اختبار " + fixture.kind},
          {"subtitle", "01/10/2026 إلى 02/10/2026"},
          {"kind", fixture.kind},
          {"orientation", fixture.orientation},
          {"pages", fixture.pages}};
}

}  // namespace quorvel::selftest
