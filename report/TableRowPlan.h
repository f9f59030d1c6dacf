#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DrawingContext.h"
#include "report/NativePDFError.h"

// The vertical plan of a report table, made before anything of the table is drawn: the header row height,
// every body row's height, the y of every row line and, in measured mode, the stacked clock times of the
// permission-time cells. Page drawing space: points, y up; the table hangs from `top` and may not reach
// below `bottom`.
namespace quorvel::report {

namespace NativeReportPDF {
class ReportFonts;
}

// The least body row height, in points; a table that cannot give every row this much is refused.
inline constexpr double kLeastRowHeight = 12.4;

struct TableRowPlan {
  double headerHeight = 0;                      // 34 for the two-level header, else 28
  std::vector<double> rowHeights;               // one per body row
  std::vector<double> rowLines;                 // rows + 1 values: line 0 under the header row, line r + 1 under row r
  std::vector<std::vector<double>> clockParts;  // per row: the heights of its clock cell's times, else empty
  std::optional<std::size_t> permissionTimeColumn;  // the column whose cells are drawn time by time
  bool measured = false;                            // rows sized from their cells

  double tableHeight() const;  // header row + body rows
};

// A cell whose text could not be measured: the measuring error with the cell's row and column (from 0).
// The table drawing names the cell on standard error before it passes `error` on.
class TableCellMeasureFailure : public std::exception {
 public:
  TableCellMeasureFailure(NativePDFError error, std::size_t row, std::size_t column)
      : error_(std::move(error)), row_(row), column_(column) {}
  const NativePDFError& error() const { return error_; }
  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }
  const char* what() const noexcept override { return error_.what(); }

 private:
  NativePDFError error_;
  std::size_t row_;
  std::size_t column_;
};

// Plans the rows of a table with the given column widths (points, header order). Throws
// NativePDFError::invalidDocument when the rows cannot be set at 12.4 points at least or the table would
// end below `bottom` (nothing is written to standard error for these), and TableCellMeasureFailure for a
// cell whose text cannot be set in its column. `context` is only used to measure.
TableRowPlan planTableRows(platform::DrawingContext& context, NativeReportPDF::ReportFonts& fonts,
                           const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows,
                           const std::vector<double>& widths, double width, double top, double bottom, bool fillHeight,
                           bool fitIndividualRows, bool measureDailyRows);

// The clock times of a permission-time cell: the text cut at every " ، " (space, U+060C, space), keeping,
// untrimmed and in order, each piece that is not blank; the whole text alone when no piece is left.
std::vector<std::string> dailyPermissionClockParts(std::string_view text);

// True when the text, without white space and line breaks at its start, begins with the characters of
// "غياب" (compared character by character, so "غيابً" with a mark on its last letter does not).
bool beginsWithAbsenceText(std::string_view text);

}  // namespace quorvel::report
