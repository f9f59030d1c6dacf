#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportBadge.h"

// The report request model: one JSON object that describes one PDF report, read into immutable values.
//
// The model is lenient about content and strict about structure. A missing or unusable value takes its
// default, an over-long text is cut, a number is clamped; only a few structural faults at the top level, or
// one page over its limits, refuse the whole request (Report::from gives nothing, without a reason). Keys the
// model does not name are ignored. Lengths count characters (extended grapheme clusters, report/ReportText.h).
//
// Readings of a JSON value, used by the field comments below:
// - string-or-default: a JSON string as it is; anything else (number, Boolean, null, list, object) or an
//   absent key gives the default.
// - value text: any present value as text: a string as it is; an integral number of at most 16 digits as its
//   decimal digits; any other number as C's "%.16g" (locale-independent); true and false as "1" and "0";
//   null as "<null>" (a null does not take the default); a list or an object as its compact JSON text.
// - number: a JSON number as a double, true and false counting as 1 and 0; anything else, a numeric string
//   included, gives 0. A non-finite double (only possible in a value built in code) also gives 0.
// - Boolean: true or false, or a number equal to 1 or 0; anything else (the string "true" included) gives
//   the field's default.
// - list of strings / list of lists of strings / list of objects: an array whose every element has that
//   form; one element of another form empties the whole list.
namespace quorvel::report {

// A summary card, identity cell or graph card (report/ReportBadge.h), read from a JSON object: each field is
// the value text of its key, the empty text when the key is missing, and "blue" for a missing "tone". A value
// that is not an object reads as an empty object.
ReportBadge reportBadgeFrom(const nlohmann::json& object);

// A small titled table inside a page.
class ReportSection {
 public:
  explicit ReportSection(const nlohmann::json& object);

  const std::string& title() const { return title_; }                   // string-or-default, first 110 characters
  const std::vector<std::string>& headers() const { return headers_; }  // each cut to 60 characters
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }  // each cell cut to 300

 private:
  std::string title_;
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
};

// One ranked entry of a group.
class ReportBar {
 public:
  explicit ReportBar(const nlohmann::json& object);

  const std::string& name() const { return name_; }          // value text, default empty
  const std::string& job() const { return job_; }            // value text, default empty
  const std::string& value() const { return value_; }        // value text, default empty
  const std::string& quantity() const { return quantity_; }  // value text of "quantity", else of "value"
  const std::string& percent() const { return percent_; }    // value text, default empty
  bool qualified() const { return qualified_; }              // Boolean, default false
  const std::string& period() const { return period_; }      // string-or-default, first 45 characters
  double ratio() const { return ratio_; }                    // number clamped to 0 ... 100

 private:
  std::string name_;
  std::string job_;
  std::string value_;
  std::string quantity_;
  std::string percent_;
  bool qualified_ = false;
  std::string period_;
  double ratio_ = 0;
};

// A titled ranking group; it never holds more than kMaxBars bars.
class ReportGroup {
 public:
  static constexpr std::size_t kMaxBars = 8;

  explicit ReportGroup(const nlohmann::json& object);

  const std::string& title() const { return title_; }            // value text, default empty
  const std::string& detail() const { return detail_; }          // value text, default empty
  const std::string& tone() const { return tone_; }              // value text, default "blue"
  const std::string& totalLabel() const { return totalLabel_; }  // value text, default "الإجمالي"
  const std::string& total() const { return total_; }            // value text, default "—" (U+2014)
  const std::vector<ReportBar>& bars() const { return bars_; }   // list of objects, the first 8 kept
  const std::string& emptyMessage() const { return emptyMessage_; }

 private:
  std::string title_;
  std::string detail_;
  std::string tone_;
  std::string totalLabel_;
  std::string total_;
  std::vector<ReportBar> bars_;
  std::string emptyMessage_;
};

// One person of the analytics chart. Every number is at least 0 (a negative one becomes 0); none has an
// upper bound.
class ReportAnalyticBar {
 public:
  explicit ReportAnalyticBar(const nlohmann::json& object);

  const std::string& name() const { return name_; }  // value text, default empty
  double present() const { return present_; }
  double absent() const { return absent_; }
  double permission() const { return permission_; }
  double workdays() const { return workdays_; }
  bool available() const { return available_; }  // Boolean, default false

 private:
  std::string name_;
  double present_ = 0;
  double absent_ = 0;
  double permission_ = 0;
  double workdays_ = 0;
  bool available_ = false;
};

// One late-arrival entry.
class ReportLateEntry {
 public:
  static constexpr std::int64_t kMaxMinutes = 100000;

  explicit ReportLateEntry(const nlohmann::json& object);

  const std::string& name() const { return name_; }  // value text, default empty
  // Number read as an integer (a fraction cut toward zero), clamped to 0 ... kMaxMinutes; numbers beyond
  // the 64-bit range clamp the same way.
  std::int64_t minutes() const { return minutes_; }

 private:
  std::string name_;
  std::int64_t minutes_ = 0;
};

// One page of the report.
class ReportPage {
 public:
  explicit ReportPage(const nlohmann::json& object);

  const std::vector<std::string>& headers() const { return headers_; }         // list of strings, not cut
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }  // not cut
  const std::vector<ReportBadge>& identity() const { return identity_; }
  const std::vector<ReportSection>& sections() const { return sections_; }
  const std::vector<ReportBadge>& badges() const { return badges_; }
  const std::vector<ReportGroup>& groups() const { return groups_; }
  const std::vector<ReportBadge>& graphs() const { return graphs_; }
  const std::vector<ReportLateEntry>& lateEntries() const { return lateEntries_; }
  const std::vector<ReportAnalyticBar>& analyticsBars() const { return analyticsBars_; }
  // "rate" when the value is exactly the JSON string "rate", else "count".
  const std::string& analyticsUnit() const { return analyticsUnit_; }
  const std::string& analyticsMethod() const { return analyticsMethod_; }  // first 850 characters
  bool showSignatures() const { return showSignatures_; }                  // Boolean, default true
  const std::string& sectionTitle() const { return sectionTitle_; }        // first 180 characters
  const std::string& dailySubtitle() const { return dailySubtitle_; }      // first 180 characters

 private:
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<ReportBadge> identity_;
  std::vector<ReportSection> sections_;
  std::vector<ReportBadge> badges_;
  std::vector<ReportGroup> groups_;
  std::vector<ReportBadge> graphs_;
  std::vector<ReportLateEntry> lateEntries_;
  std::vector<ReportAnalyticBar> analyticsBars_;
  std::string analyticsUnit_;
  std::string analyticsMethod_;
  bool showSignatures_ = true;
  std::string sectionTitle_;
  std::string dailySubtitle_;
};

// One report request. Invariants: title() has fewer than kTitleLimit and subtitle() fewer than
// kSubtitleLimit characters; orientation() is "portrait" or "landscape"; periodStart() and periodEnd() are
// empty or a calendar date (isCalendarDate); the four name texts have at most kNameLength characters; pages() holds
// 1 to kMaxPages pages, each within pageWithinLimits() for kind().
class Report {
 public:
  static constexpr std::size_t kTitleLimit = 200;     // characters; a title must have fewer
  static constexpr std::size_t kSubtitleLimit = 250;  // characters; a subtitle must have fewer
  static constexpr std::size_t kNameLength = 110;     // characters kept of the four name texts
  static constexpr std::size_t kMaxPages = 700;
  // Identity cells and graph cards share one row of a page, each an equal part of its width; past this
  // many, a cell of the widest body (801.89 pt) is narrower than 14 pt and its label box (cell − 10 pt)
  // too narrow for any text, so a page asking for more is refused rather than drawn as empty slivers.
  static constexpr std::size_t kMaxSharedRowCells = 57;

  // The report, or nothing when the request is refused: "title", "subtitle", "kind", "orientation" or
  // "pages" missing or not of their JSON type; a title or subtitle at its limit or longer; an orientation
  // other than "portrait" and "landscape" (case matters); a "pages" list that is empty, longer than
  // kMaxPages or holds an element that is not an object; or one page that fails pageWithinLimits(). Never
  // fails in any other way, and never on content.
  static std::optional<Report> from(const nlohmann::json& object);

  // True when a built page may be drawn for a report of the kind: the main table within its size ("absence-
  // matrix": at most 21 rows and 35 headers; any other kind: 32 and 12), every main row as long as the
  // headers, at most 3 sections holding at most 24 rows together, every section with 1 to 7 headers and rows
  // as long, some content (a header, section, badge, group, graph, late entry or analytics bar), and at most
  // 12 analytics bars, 24 late entries, 4 groups, 8 badges and kMaxSharedRowCells identity cells and graphs.
  static bool pageWithinLimits(const ReportPage& page, std::string_view kind);

  // Whether the text is exactly "YYYY-MM-DD" in ASCII digits naming a day of the Gregorian calendar (year
  // 0001 to 9999, the month's own length, 29 February in leap years only); nothing before or after it.
  static bool isCalendarDate(std::string_view text);

  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  const std::string& orientation() const { return orientation_; }
  const std::string& kind() const { return kind_; }  // free text, the empty text included
  const std::string& periodStart() const { return periodStart_; }
  const std::string& periodEnd() const { return periodEnd_; }
  const std::string& education() const { return education_; }
  const std::string& school() const { return school_; }
  const std::string& attendanceOfficer() const { return attendanceOfficer_; }
  const std::string& principal() const { return principal_; }
  const std::vector<ReportPage>& pages() const { return pages_; }

 private:
  Report() = default;

  std::string title_;
  std::string subtitle_;
  std::string orientation_;
  std::string kind_;
  std::string periodStart_;
  std::string periodEnd_;
  std::string education_;
  std::string school_;
  std::string attendanceOfficer_;
  std::string principal_;
  std::vector<ReportPage> pages_;
};

}  // namespace quorvel::report
