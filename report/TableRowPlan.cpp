/*
 * Decides the height of the header and of each body row, and the y of the lines between them.
 * planTableRows starts from one uniform height for all rows. In measured mode it then has
 * measureRow ask tableText how high each cell's text is, and spreads spare room over the rows as a
 * bonus. The heights are finally added up into row lines, and a table that would pass the bottom
 * is refused with invalidDocument. dailyPermissionClockParts and beginsWithAbsenceText read the
 * cell texts that need special measuring.
 */
#include "report/TableRowPlan.h"

#include <algorithm>
#include <numeric>

#include "platform/UnicodeText.h"
#include "report/ReportPalette.h"
#include "report/ReportText.h"
#include "report/TableCellText.h"
#include "report/TableColumnPlan.h"

namespace quorvel::report {

namespace {

// Both spaces belong to the separator, so times joined by a bare comma stay one part.
constexpr std::string_view kClockSeparator = " \u060C ";  // " ، "
constexpr std::string_view kAbsenceWord = "غياب";
constexpr double kMeasureSize = 7.25;
// The least height of one stacked time: a cell with two times asks for at least 1.2 + 2 * 10.5 =
// 22.2 points.
constexpr double kClockPartFloor = 10.5;
constexpr double kGreatestFillHeight = 19.2;
constexpr double kGreatestFitHeight = 21.5;
// The bonus a measured row may gain: 19.2 − 12.4 as the floating-point difference, 6.799999999999999.
constexpr double kGreatestBonus = kGreatestFillHeight - kLeastRowHeight;

bool isBlank(std::string_view text) {
  const auto words = platform::splitAtWhiteSpace(text);
  if (words) return words->empty();
  // Without a split result only ASCII white space counts as blank; an empty text is blank either
  // way.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool hasCaption(const std::vector<std::string>& headers, std::string_view caption) {
  // Only the header is normalised, so the caption passed in must already be in canonical form.
  return std::any_of(headers.begin(), headers.end(),
                     [&](const std::string& header) { return canonicalForm(header) == caption; });
}

double headerRowHeight(const std::vector<std::string>& headers) {
  return headers.size() == 10 && hasCaption(headers, "ز.الحضور") ? 34 : 28;
}

double baseRowHeight(std::size_t rows, double width) {
  // At a width of 555, 25 rows get 12.4 points each, 24 rows get 15 and 17 rows get 18. At 580 or
  // wider, 25 rows still get 15.
  if (rows >= 25 && width < 580) return kLeastRowHeight;
  return rows >= 18 ? 15 : 18;
}

// The height every row gets before measuring: fitted to the room, filling it, or the base height.
double uniformRowHeight(std::size_t rows, double width, double available, bool fillHeight, bool fitIndividualRows) {
  const double count = static_cast<double>(rows);
  if (fitIndividualRows && rows > 0) {
    const double h = std::min(kGreatestFitHeight, available / count);
    // Fitting refuses rows that are too low: 30 rows in 300 points would be 10 each. It also takes
    // precedence when fillHeight is set as well.
    if (h < kLeastRowHeight) throw NativePDFError::invalidDocument();
    return h;
  }
  // Filling raises the same 10 points to 12.4 instead. The rows then need 372 points, and the
  // check at the end of planTableRows decides whether they fit.
  if (fillHeight && rows > 0) return std::max(kLeastRowHeight, std::min(kGreatestFillHeight, available / count));
  return baseRowHeight(rows, width);
}

// Measures one row's cells; records the clock part heights of its clock cell. Returns the row's height.
double measureRow(platform::DrawingContext& context, NativeReportPDF::ReportFonts& fonts,
                  const std::vector<std::string>& cells, std::size_t row, const std::vector<double>& widths,
                  std::optional<std::size_t> clockColumn, std::vector<double>& clockParts) {
  double needed = kLeastRowHeight;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    // The height of 10000 leaves the text free to wrap, so only the column's width, less 2 points,
    // limits it.
    const platform::Rect box{0, 0, widths[column] - 2, 10000};
    const std::string& text = cells[column];
    try {
      double asks;
      // An empty clockColumn equals no column index, so without a permission column no cell is
      // split.
      const std::vector<std::string> parts =
          column == clockColumn ? dailyPermissionClockParts(text) : std::vector<std::string>{};
      // A single time is measured like ordinary text, and clockParts stays empty for that row.
      if (parts.size() >= 2) {
        clockParts.clear();
        for (const std::string& part : parts) {
          const double height =
              NativeReportPDF::tableText(context, fonts, part, box, kMeasureSize, false, NativeReportPDF::ink, true);
          clockParts.push_back(std::max(kClockPartFloor, height));
        }
        asks = 1.2 + std::accumulate(clockParts.begin(), clockParts.end(), 0.0);
      } else {
        asks = 1 + NativeReportPDF::tableText(context, fonts, text, box, kMeasureSize, beginsWithAbsenceText(text),
                                              NativeReportPDF::ink, true);
      }
      needed = std::max(needed, asks);
    } catch (const NativePDFError& error) {
      // Adds the cell's position, counted from 0, to the error.
      throw TableCellMeasureFailure(error, row, column);
    }
  }
  return needed;
}

}  // namespace

double TableRowPlan::tableHeight() const { return std::accumulate(rowHeights.begin(), rowHeights.end(), headerHeight); }

TableRowPlan planTableRows(platform::DrawingContext& context, NativeReportPDF::ReportFonts& fonts,
                           const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                           const std::vector<double>& widths, double width, double top, double bottom, bool fillHeight,
                           bool fitIndividualRows, bool measureDailyRows) {
  TableRowPlan plan;
  plan.headerHeight = headerRowHeight(headers);
  // Keeps 5 points in reserve below the rows and never goes negative, even when top lies under
  // bottom.
  const double available = std::max(0.0, top - bottom - plan.headerHeight - 5);
  const double uniform = uniformRowHeight(rows.size(), width, available, fillHeight, fitIndividualRows);
  plan.rowHeights.assign(rows.size(), uniform);
  plan.clockParts.assign(rows.size(), {});

  plan.permissionTimeColumn = permissionTimeColumn(headers);
  // Measuring is also switched on without the flag when the headers have the permission times, the
  // civil record and the job title.
  plan.measured = measureDailyRows || (plan.permissionTimeColumn && hasCaption(headers, "السجل المدني") &&
                                       hasCaption(headers, "المسمى الوظيفي"));
  if (plan.measured) {
    std::vector<double> measured(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      measured[r] = measureRow(context, fonts, rows[r], r, widths, plan.permissionTimeColumn, plan.clockParts[r]);
    }
    // If no row needs more than 12.4 points, the uniform heights stand. Otherwise all rows change
    // to measured heights.
    if (std::any_of(measured.begin(), measured.end(), [](double h) { return h > kLeastRowHeight; })) {
      const double sum = std::accumulate(measured.begin(), measured.end(), 0.0);
      // The 0.001 absorbs rounding in the sums; a share that turns out slightly negative is raised
      // to 0 below.
      if (sum > available + 0.001) throw NativePDFError::invalidDocument();
      const double share = (available - sum) / static_cast<double>(std::max<std::size_t>(1, rows.size()));
      // For rows asking 12.4, 12.4 and 22.2 with 100 points available, the share is 53 / 3 =
      // 17.67, so the bonus stops at 6.8 and the heights become 19.2, 19.2 and 29.
      const double bonus = std::min(kGreatestBonus, std::max(0.0, share));
      for (std::size_t r = 0; r < rows.size(); ++r) plan.rowHeights[r] = measured[r] + bonus;
    }
  }

  plan.rowLines.reserve(rows.size() + 1);
  // One more line than rows: row r lies between rowLines[r] and rowLines[r + 1].
  plan.rowLines.push_back(top - plan.headerHeight);
  for (double height : plan.rowHeights) plan.rowLines.push_back(plan.rowLines.back() - height);
  // Compares with bottom itself, so rows at the base height may use up the 5 points of reserve.
  if (top - plan.tableHeight() < bottom) throw NativePDFError::invalidDocument();
  return plan;
}

std::vector<std::string> dailyPermissionClockParts(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(kClockSeparator, from);
    const std::string_view piece = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    // Blank pieces are dropped, so a leading, trailing or doubled separator adds no empty time.
    if (!isBlank(piece)) parts.emplace_back(piece);
    if (at == std::string_view::npos) break;
    from = at + kClockSeparator.size();
  }
  // A text with nothing but blanks or separators comes back whole, so the result has at least one
  // part.
  if (parts.empty()) parts.emplace_back(text);
  return parts;
}

bool beginsWithAbsenceText(std::string_view text) {
  // The word's first letter has no decomposition, so no canonical form makes it out of other letters: a
  // text without it anywhere (nearly every cell) cannot begin with the word, and is not split or normalised.
  if (text.find(kAbsenceWord.substr(0, 2)) == std::string_view::npos) return false;
  const auto words = platform::splitAtWhiteSpace(text);
  std::string first;
  if (words) {
    if (words->empty()) return false;
    first = canonicalForm(words->front());
  } else {
    // A text that cannot be split is compared as it stands after ASCII white space, without
    // normalising.
    const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) return false;
    first = std::string(text.substr(start));
  }
  // Compares whole graphemes, so a fourth letter carrying an extra combining mark does not match,
  // while further letters after the word do no harm.
  return first.compare(0, platform::graphemePrefixLength(first, 4), kAbsenceWord) == 0;
}

}  // namespace quorvel::report
