/*
 * Turns one parsed JSON object into a Report, or into nothing when the request is refused.
 * Report::from checks the top-level members first, then builds each ReportPage, whose constructor
 * builds its sections, groups, bars and badges through the small readers in the unnamed namespace.
 * Those readers do not refuse: they fall back to a default, cut, clamp or empty a whole list.
 * Refusal is decided in from and pageWithinLimits, and the latter sees the page after reading, so
 * it counts the built lists and not the raw JSON.
 */
#include "report/Report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "platform/JsonCodec.h"
#include "report/ReportText.h"

namespace quorvel::report {

namespace {

using Json = nlohmann::json;

// Character limits of the cut texts.
constexpr std::size_t kSectionTitleLength = 110;
constexpr std::size_t kSectionHeaderLength = 60;
constexpr std::size_t kSectionCellLength = 300;
constexpr std::size_t kBarPeriodLength = 45;
constexpr std::size_t kAnalyticsMethodLength = 850;
constexpr std::size_t kCaptionLength = 180;

using platform::jsonMember;
using platform::jsonTextOr;

std::string formatGeneral16(double number) {
  // std::to_chars is C's "%.16g" in the "C" locale, whatever locale the process has set.
  char buffer[64];
  // The result's error code needs no check: 16 significant digits with sign, point and exponent
  // take well under 64 characters. No terminator is written, so the string is built from the end
  // pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 16);
  return std::string(buffer, result.ptr);
}

// This power of ten is exactly representable as a double, so the casts to integer types below lose
// nothing.
constexpr double kSixteenDigits = 1e16;  // the smallest magnitude with 17 integral digits

// Gives whole numbers below the limit as plain digits and everything else in general format. For
// example, 5 and 5.0 both give "5", 2.5 gives "2.5", and the integer 10000000000000000 gives
// "1e+16" because it has 17 digits.
std::string numberText(const Json& value) {
  // Unsigned must be tested first: nlohmann's is_number_integer() is also true for unsigned
  // values, and one above the signed 64-bit range would be misread by the signed branch.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number < static_cast<std::uint64_t>(kSixteenDigits)) return std::to_string(number);
    return formatGeneral16(static_cast<double>(number));
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    const auto limit = static_cast<std::int64_t>(kSixteenDigits);
    // Compared against both bounds instead of taking an absolute value, which would overflow for
    // the lowest 64-bit integer.
    if (number > -limit && number < limit) return std::to_string(number);
    return formatGeneral16(static_cast<double>(number));
  }
  const double number = value.get<double>();
  // The magnitude test also keeps the cast below defined, since converting a double outside the
  // 64-bit range is undefined behaviour.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < kSixteenDigits) {
    return std::to_string(static_cast<std::int64_t>(number));  // -0.0 gives "0"
  }
  return formatGeneral16(number);
}

// The fallback serves a missing key only. A key that is present supplies its own text even when
// that is an empty string or a null, so a "tone" of "" stays empty and does not become "blue".
std::string valueText(const Json& object, const char* key, std::string_view fallback = {}) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr) return std::string(fallback);
  switch (value->type()) {
    case Json::value_t::string: return value->get_ref<const std::string&>();
    case Json::value_t::boolean: return value->get<bool>() ? "1" : "0";
    case Json::value_t::null: return "<null>";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return numberText(*value);
    // Lists and objects are dumped on one line. The replace handler substitutes invalid UTF-8; the
    // library's default handler would throw, and reading a request must not fail on content.
    default: return value->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// A JSON number (or Boolean) as a double, else nothing. Non-finite values count as unusable.
std::optional<double> numberValue(const Json& object, const char* key) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
  if (!value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Merges "missing", "not a number" and "not finite" into 0; call numberValue where the difference
// matters.
double number(const Json& object, const char* key) { return numberValue(object, key).value_or(0); }

// A number read as an integer (fraction cut toward zero) and clamped to lowest ... highest. Clamping happens
// before any conversion, so numbers beyond the 64-bit range clamp too.
std::int64_t clampedInteger(const Json& object, const char* key, std::int64_t lowest, std::int64_t highest) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr) return std::clamp<std::int64_t>(0, lowest, highest);
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    // The comparison is made while the number is still unsigned, so 18446744073709551615 becomes
    // the highest value and does not wrap to -1 in the cast. This needs a highest that is not
    // negative.
    return number > static_cast<std::uint64_t>(highest) ? highest : std::max(static_cast<std::int64_t>(number), lowest);
  }
  if (value->is_number_integer()) return std::clamp(value->get<std::int64_t>(), lowest, highest);
  // Floating-point numbers, Booleans and unusable values end here. With bounds 0 and 100000, 99.9
  // gives 99, -5.7 gives 0, 1e300 gives 100000 and true gives 1. Clamping as a double first keeps
  // the final cast in range, provided the bounds themselves are exact as doubles.
  const double number = std::trunc(numberValue(object, key).value_or(0));
  return static_cast<std::int64_t>(std::clamp(number, static_cast<double>(lowest), static_cast<double>(highest)));
}

bool boolean(const Json& object, const char* key, bool fallback) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr) return fallback;
  if (value->is_boolean()) return value->get<bool>();
  // Integers and floating-point numbers are treated alike, so 1 and 1.0 are both true; 2 or 0.5
  // takes the fallback.
  if (value->is_number()) {
    const double number = value->get<double>();
    if (number == 1) return true;
    if (number == 0) return false;
  }
  return fallback;
}

bool isStringList(const Json& value) {
  // An empty array passes, because all_of is true when there is nothing to test.
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); });
}

// Gives an empty list for a missing key and for a list of the wrong form, so callers cannot tell
// the two apart. A cut of 0 means the texts are kept whole, not that they are emptied.
std::vector<std::string> stringList(const Json& object, const char* key, std::size_t cut = 0) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr || !isStringList(*value)) return {};
  std::vector<std::string> list;
  list.reserve(value->size());
  for (const Json& element : *value) {
    // get_ref throws on a value of another type; the isStringList check above rules that out.
    const auto& text = element.get_ref<const std::string&>();
    list.push_back(cut == 0 ? text : firstCharacters(text, cut));
  }
  return list;
}

std::vector<std::vector<std::string>> stringRows(const Json& object, const char* key, std::size_t cut = 0) {
  const Json* value = jsonMember(object, key);
  if (value == nullptr || !value->is_array()) return {};
  // The whole table is checked before anything is copied, so one numeric cell drops all rows and
  // no partial table arises. An empty row is still a valid row.
  if (!std::all_of(value->begin(), value->end(), isStringList)) return {};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(value->size());
  for (const Json& row : *value) {
    std::vector<std::string>& cells = rows.emplace_back();
    cells.reserve(row.size());
    for (const Json& cell : row) {
      const auto& text = cell.get_ref<const std::string&>();
      cells.push_back(cut == 0 ? text : firstCharacters(text, cut));
    }
  }
  return rows;
}

bool isObjectList(const Json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// Builds the first `keep` elements of a list of objects; the list is empty when one element is no object.
template <typename Record>
std::vector<Record> objectList(const Json& object, const char* key,
                               std::size_t keep = std::numeric_limits<std::size_t>::max()) {
  const Json* value = jsonMember(object, key);
  // All elements are checked, including those past `keep`: with 8 kept, a number in ninth place
  // still empties the list.
  if (value == nullptr || !isObjectList(*value)) return {};
  std::vector<Record> list;
  list.reserve(std::min(keep, value->size()));
  for (const Json& element : *value) {
    if (list.size() == keep) break;
    // ReportBadge is a plain aggregate without a constructor from JSON, so it goes through its
    // reader function. The other records have explicit constructors, which emplace_back can call
    // directly.
    if constexpr (std::is_same_v<Record, ReportBadge>) {
      list.push_back(reportBadgeFrom(element));
    } else {
      list.emplace_back(element);
    }
  }
  return list;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t totalSectionRows(const ReportPage& page) {
  std::size_t total = 0;
  for (const ReportSection& section : page.sections()) total += section.rows().size();
  return total;
}

// True for a table without rows. With a header count of 0, only rows that are themselves empty
// match.
bool rowsMatchHeaders(const std::vector<std::vector<std::string>>& rows, std::size_t headerCount) {
  return std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return row.size() == headerCount; });
}

}  // namespace

ReportBadge reportBadgeFrom(const Json& object) {
  // Aggregate initialisation goes by position, so this order must stay that of the fields in
  // ReportBadge.
  return ReportBadge{valueText(object, "title"), valueText(object, "value"), valueText(object, "note"),
                     valueText(object, "tone", "blue"), valueText(object, "icon")};
}

// Cutting shortens texts but keeps the number of headers and cells, so the later check of row
// length against headers is unaffected.
ReportSection::ReportSection(const Json& object)
    : title_(firstCharacters(jsonTextOr(object, "title"), kSectionTitleLength)),
      headers_(stringList(object, "headers", kSectionHeaderLength)),
      rows_(stringRows(object, "rows", kSectionCellLength)) {}

// "quantity" falls back to "value" when its key is absent; a quantity that is present but empty
// stays empty. The ratio is limited on its own and is not derived from the percent text.
ReportBar::ReportBar(const Json& object)
    : name_(valueText(object, "name")),
      job_(valueText(object, "job")),
      value_(valueText(object, "value")),
      quantity_(jsonMember(object, "quantity") != nullptr ? valueText(object, "quantity") : valueText(object, "value")),
      percent_(valueText(object, "percent")),
      qualified_(boolean(object, "qualified", false)),
      period_(firstCharacters(jsonTextOr(object, "period"), kBarPeriodLength)),
      ratio_(std::clamp(number(object, "ratio"), 0.0, 100.0)) {}

// Surplus bars are dropped here, whereas a page with too many groups is refused later by
// pageWithinLimits.
ReportGroup::ReportGroup(const Json& object)
    : title_(valueText(object, "title")),
      detail_(valueText(object, "detail")),
      tone_(valueText(object, "tone", "blue")),
      totalLabel_(valueText(object, "totalLabel", "الإجمالي")),
      total_(valueText(object, "total", "\u2014")),
      bars_(objectList<ReportBar>(object, "bars", kMaxBars)),
      emptyMessage_(valueText(object, "emptyMessage", "لا توجد حالات مسجلة خلال الفترة")) {}

// number() has already turned non-finite values into 0, so only negative ones are left for max to
// raise.
ReportAnalyticBar::ReportAnalyticBar(const Json& object)
    : name_(valueText(object, "name")),
      present_(std::max(0.0, number(object, "present"))),
      absent_(std::max(0.0, number(object, "absent"))),
      permission_(std::max(0.0, number(object, "permission"))),
      workdays_(std::max(0.0, number(object, "workdays"))),
      available_(boolean(object, "available", false)) {}

ReportLateEntry::ReportLateEntry(const Json& object)
    : name_(valueText(object, "name")), minutes_(clampedInteger(object, "minutes", 0, kMaxMinutes)) {}

// No list is shortened at this level. The full counts have to survive, since pageWithinLimits
// refuses a page by them.
ReportPage::ReportPage(const Json& object)
    : headers_(stringList(object, "headers")),
      rows_(stringRows(object, "rows")),
      identity_(objectList<ReportBadge>(object, "identity")),
      sections_(objectList<ReportSection>(object, "sections")),
      badges_(objectList<ReportBadge>(object, "badges")),
      groups_(objectList<ReportGroup>(object, "groups")),
      graphs_(objectList<ReportBadge>(object, "graphs")),
      lateEntries_(objectList<ReportLateEntry>(object, "lateEntries")),
      analyticsBars_(objectList<ReportAnalyticBar>(object, "analyticsBars")),
      analyticsUnit_(jsonTextOr(object, "analyticsUnit") == "rate" ? "rate" : "count"),
      analyticsMethod_(firstCharacters(jsonTextOr(object, "analyticsMethod"), kAnalyticsMethodLength)),
      showSignatures_(boolean(object, "showSignatures", true)),
      sectionTitle_(firstCharacters(jsonTextOr(object, "sectionTitle"), kCaptionLength)),
      dailySubtitle_(firstCharacters(jsonTextOr(object, "dailySubtitle"), kCaptionLength)) {}

// Judges a page by what reading left of it. Rows emptied by a malformed cell count as no rows, so
// such a page can still pass on its headers alone.
bool Report::pageWithinLimits(const ReportPage& page, std::string_view kind) {
  const bool matrix = kind == "absence-matrix";
  const std::size_t maxRows = matrix ? 21 : 32;
  const std::size_t maxHeaders = matrix ? 35 : 12;
  if (page.rows().size() > maxRows || page.headers().size() > maxHeaders) return false;
  if (!rowsMatchHeaders(page.rows(), page.headers().size())) return false;
  if (page.sections().size() > 3) return false;
  // The limit covers all sections together: three sections of 8 rows pass with 24, while 9, 8 and
  // 8 rows fail with 25.
  if (totalSectionRows(page) > 24) return false;
  for (const ReportSection& section : page.sections()) {
    const std::size_t headers = section.headers().size();
    if (headers < 1 || headers > 7 || !rowsMatchHeaders(section.rows(), headers)) return false;
  }
  // Identity cells do not count as content, so a page that has nothing else is refused. Main rows
  // need no mention: a row with cells has already been required to match a non-empty header list.
  const bool hasContent = !page.headers().empty() || !page.sections().empty() || !page.badges().empty() ||
                          !page.groups().empty() || !page.graphs().empty() || !page.lateEntries().empty() ||
                          !page.analyticsBars().empty();
  if (!hasContent) return false;
  return page.analyticsBars().size() <= 12 && page.lateEntries().size() <= 24 && page.groups().size() <= 4 &&
         page.badges().size() <= 8 && page.identity().size() <= kMaxSharedRowCells &&
         page.graphs().size() <= kMaxSharedRowCells;
}

bool Report::isCalendarDate(std::string_view text) {
  // The exact length comes first because the fixed positions read below rely on it.
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    const bool hyphen = i == 4 || i == 7;
    if (hyphen ? text[i] != '-' : !isAsciiDigit(text[i])) return false;
  }
  // Relies on the loop above having verified the digits. At most four are read, so the int cannot
  // overflow.
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // The month must be in range before it is used as an index into kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // Century years are leap only when divisible by 400: 2000-02-29 is accepted and 1900-02-29 is
  // not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The order is deliberate in effect: each type is checked before get_ref reads the value, and all
// top-level checks finish before a page is built, so a bad header costs little work.
std::optional<Report> Report::from(const Json& object) {
  const Json* title = jsonMember(object, "title");
  if (title == nullptr || !title->is_string()) return std::nullopt;
  if (!hasFewerCharactersThan(title->get_ref<const std::string&>(), kTitleLimit)) return std::nullopt;
  const Json* subtitle = jsonMember(object, "subtitle");
  if (subtitle == nullptr || !subtitle->is_string()) return std::nullopt;
  if (!hasFewerCharactersThan(subtitle->get_ref<const std::string&>(), kSubtitleLimit)) return std::nullopt;
  const Json* kind = jsonMember(object, "kind");
  if (kind == nullptr || !kind->is_string()) return std::nullopt;
  const Json* orientation = jsonMember(object, "orientation");
  if (orientation == nullptr || !orientation->is_string()) return std::nullopt;
  const auto& orientationText = orientation->get_ref<const std::string&>();
  if (orientationText != "portrait" && orientationText != "landscape") return std::nullopt;
  const Json* pages = jsonMember(object, "pages");
  // The form is tested before the size because empty() and size() also answer for values that are
  // not arrays.
  if (pages == nullptr || !isObjectList(*pages) || pages->empty() || pages->size() > kMaxPages) return std::nullopt;

  Report report;
  // Must be set before the page loop, which passes kind_ to pageWithinLimits to choose the table
  // limits.
  report.kind_ = kind->get<std::string>();
  report.pages_.reserve(pages->size());
  // Building a page never fails and has no effect beyond the page, so testing each page as soon as it is
  // built refuses exactly the requests that building all first and testing them in order would.
  for (const Json& element : *pages) {
    // One failing page discards the whole report, including pages already built.
    if (!pageWithinLimits(report.pages_.emplace_back(element), report.kind_)) return std::nullopt;
  }
  report.title_ = title->get<std::string>();
  report.subtitle_ = subtitle->get<std::string>();
  report.orientation_ = orientation->get<std::string>();
  // Each date is judged by itself, and an invalid one is blanked without refusing the report:
  // "2023-02-29" becomes the empty text. The condition is evaluated before the move, so the check
  // still sees the full text.
  for (auto [key, field] :
       {std::pair{"periodStart", &report.periodStart_}, std::pair{"periodEnd", &report.periodEnd_}}) {
    std::string date = jsonTextOr(object, key);
    *field = isCalendarDate(date) ? std::move(date) : std::string();
  }
  // Unlike the title and subtitle, over-long names are cut and do not lead to a refusal.
  report.education_ = firstCharacters(jsonTextOr(object, "education"), kNameLength);
  report.school_ = firstCharacters(jsonTextOr(object, "school"), kNameLength);
  report.attendanceOfficer_ = firstCharacters(jsonTextOr(object, "attendanceOfficer"), kNameLength);
  report.principal_ = firstCharacters(jsonTextOr(object, "principal"), kNameLength);
  return report;
}

}  // namespace quorvel::report
