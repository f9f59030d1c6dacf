// Report tables: outline, header row, captions, body cells and grid, right to left.

#include "report/TableDrawing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "report/NativePDFError.h"
#include "report/RenderObserver.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/ReportText.h"
#include "report/SummaryCards.h"
#include "report/TableCellText.h"
#include "report/TableColumnPlan.h"
#include "report/TableRowPlan.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr double kOutlineRadius = 6;
constexpr double kGridWidth = 0.5;
constexpr double kCellSize = 7.25;
constexpr double kDayCellSize = 7.5;
constexpr double kClockPartFloor = 10.5;
constexpr double kGroupCaptionDepth = 16;  // the group caption of the two-level header stands in the top 16 pt

constexpr std::string_view kAbsenceTotal = "مجموع الغياب";
constexpr std::string_view kPermissionTotal = "مجموع الاستئذانات";
constexpr std::string_view kCivilRecord = "السجل المدني";

// What the header texts say about a table's appearance, worked out once per table.
struct TableLook {
  bool twoLevelHeader = false;      // 10 headers with "ز.الحضور": columns 6 and 7 under one group caption
  bool personalPermission = false;  // 10 headers with "استئذان شخصي" and "مجموع الاستئذانات"
  bool matrixCaptions = false;      // "مجموع الغياب" and "السجل المدني": small day captions
  std::vector<bool> dayCell;        // absence-matrix day columns
  std::vector<bool> permissionTotal;
  std::vector<bool> emphasised;
};

TableLook lookOf(const std::vector<std::string>& headers) {
  std::vector<std::string> canonical;
  canonical.reserve(headers.size());
  for (const std::string& header : headers) canonical.push_back(canonicalForm(header));
  const auto has = [&](std::string_view caption) {
    return std::find(canonical.begin(), canonical.end(), caption) != canonical.end();
  };
  const std::size_t n = headers.size();

  TableLook look;
  look.twoLevelHeader = n == 10 && has("ز.الحضور");
  look.personalPermission = n == 10 && has("استئذان شخصي") && has(kPermissionTotal);
  look.matrixCaptions = has(kAbsenceTotal) && has(kCivilRecord);
  const bool matrixTotalLast = has(kCivilRecord) && canonical.back() == kAbsenceTotal;
  const bool attendanceDays = (n == 10 || n == 11) && has("أيام الحضور");
  for (std::size_t c = 0; c < n; ++c) {
    const std::string& header = canonical[c];
    look.dayCell.push_back(reportMatrixCell(headers, c));
    look.permissionTotal.push_back(header == kPermissionTotal);
    look.emphasised.push_back((matrixTotalLast && c == n - 1) || (n == 10 && header == kAbsenceTotal) ||
                              (attendanceDays && (header == "أيام الغياب" || header == "التأخير (س:د)")));
  }
  return look;
}

void writeCellFailure(std::size_t row, std::size_t column, bool header) {
  reportRenderLine(RenderLine::diagnostic, "PDF_TABLE_CELL_FAILED row=" + std::to_string(row) + " column=" +
                                               std::to_string(column) + " header=" + (header ? "true" : "false"));
}

// Runs one caption's or cell's drawing; a failure names the cell on standard error before it passes on.
template <typename Draw>
void drawCell(std::size_t row, std::size_t column, bool header, Draw&& draw) {
  try {
    draw();
  } catch (const NativePDFError&) {
    writeCellFailure(row, column, header);
    throw;
  }
}

void drawCaption(DrawingContext& context, ReportFonts& fonts, const std::vector<std::string>& headers,
                 const TableLook& look, const std::vector<double>& widths, std::size_t i, double left, double top,
                 double headerHeight) {
  const std::size_t n = headers.size();
  const double w = widths[i];
  if (look.personalPermission) {
    text(context, fonts, headers[i], {left + 0.6, top - headerHeight + 1.1, w - 1.2, headerHeight - 2.2}, 7.25, true,
         ink, TextAlignment::center, true, 6.5);
    return;
  }
  if (look.twoLevelHeader && (i == 6 || i == 7)) {
    if (i == 6) {
      // Column 7 lies to the left of column 6; the group caption spans both.
      tableText(context, fonts, "الاستئذان", {left - widths[7] + 1, top - kGroupCaptionDepth, w + widths[7] - 2, 15},
                8.6, true, ink);
    }
    tableText(context, fonts, i == 6 ? "النوع" : "من \u2013 إلى", {left + 1, top - headerHeight + 1, w - 2, 15}, 8.2,
              true, ink);
    return;
  }
  const Rect box{left + 0.7, top - headerHeight + 0.7, w - 1.4, headerHeight - 1.4};
  if (look.matrixCaptions && i >= 3 && i + 1 < n) {
    text(context, fonts, headers[i], box, 6.7, true, ink, TextAlignment::center, true);
  } else if (look.matrixCaptions && i + 1 == n) {
    text(context, fonts, kAbsenceTotal, box, 8, true, ink, TextAlignment::center, true);
  } else {
    tableText(context, fonts, headers[i], box, 8.4, true, ink);
  }
}

Color cellColor(const TableLook& look, std::size_t c, const std::string& cell) {
  if (look.dayCell[c] && cell == "غ") return absentMarkColor;
  if (look.dayCell[c] && cell == "ح") return presentMarkColor;
  if (look.permissionTotal[c]) return permissionTotalColor;
  if (look.emphasised[c] || beginsWithAbsenceText(cell)) return absenceTextColor;
  return ink;
}

// The times of a clock cell one under the other, the first on top, centred as a block.
void drawClockCell(DrawingContext& context, ReportFonts& fonts, const std::vector<std::string>& parts,
                   const std::vector<double>& heights, const Rect& box, const Color& color) {
  double sum = 0;
  for (double h : heights) sum += h;
  const double block = std::max(static_cast<double>(heights.size()) * kClockPartFloor, sum);
  if (parts.size() != heights.size() || block > box.height - 0.2) throw NativePDFError::unreadableTableText();
  double y = box.midY() + block / 2;
  for (std::size_t j = 0; j < parts.size(); ++j) {
    y -= heights[j];
    tableText(context, fonts, parts[j], {box.x, y, box.width, heights[j]}, kCellSize, false, color);
  }
}

void drawBodyCell(DrawingContext& context, ReportFonts& fonts, const TableLook& look, const TableRowPlan& plan,
                  std::size_t r, std::size_t c, const std::string& cell, const Rect& box) {
  const Color color = cellColor(look, c, cell);
  if (plan.measured && plan.permissionTimeColumn == c) {
    const std::vector<std::string> parts = dailyPermissionClockParts(cell);
    if (parts.size() >= 2) {
      drawClockCell(context, fonts, parts, plan.clockParts[r], box, color);
      return;
    }
  }
  const bool absence = beginsWithAbsenceText(cell);
  if (look.personalPermission) {
    summaryText(context, fonts, cell, box, kCellSize, 6.5, look.permissionTotal[c], color, std::nullopt, false, true);
    return;
  }
  const bool day = look.dayCell[c];
  const bool bold = !day && (look.permissionTotal[c] || absence || look.emphasised[c]);
  tableText(context, fonts, cell, box, day ? kDayCellSize : kCellSize, bold, color);
}

// The table's rounded outline. Fills reach its corners and are drawn under its clip. A cell whose area
// reaches into one of the four corner squares is drawn under that clip too; every other cell lies wholly
// inside the outline, where the clip would cut nothing. Texts clip to their own cells, and a PDF has no way
// to lift one clip of several: each change of the clip re-emits all of them, so keeping the outline's
// curved clip off the cells that cannot touch it saves it being written again for every text.
struct Outline {
  Rect frame;

  bool reachesCorner(const Rect& area) const {
    const bool side = area.minX() < frame.minX() + kOutlineRadius || area.maxX() > frame.maxX() - kOutlineRadius;
    const bool end = area.minY() < frame.minY() + kOutlineRadius || area.maxY() > frame.maxY() - kOutlineRadius;
    return side && end;
  }

  void clip(DrawingContext& context) const {
    context.addRoundedRect(frame, kOutlineRadius);
    context.clip();
  }

  template <typename Draw>
  void drawWithin(DrawingContext& context, const Rect& area, Draw&& draw) const {
    if (!reachesCorner(area)) {
      draw();
      return;
    }
    const platform::SavedGraphicsState clipped(context);
    clip(context);
    draw();
  }
};

void drawGrid(DrawingContext& context, const std::vector<double>& widths, const TableRowPlan& plan,
              const TableLook& look, double x, double top, double width, double height) {
  const platform::Rgba line = border.rgba();
  for (double y : plan.rowLines) {
    context.moveTo({x, y});
    context.lineTo({x + width, y});
    context.stroke(line, kGridWidth);
  }
  double cursor = x + width;
  for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
    cursor -= widths[i];
    // Under the two-level header the line between columns 6 and 7 starts below their group caption, which
    // it would otherwise strike through.
    const bool underGroup = look.twoLevelHeader && i == 6;
    context.moveTo({cursor, underGroup ? top - kGroupCaptionDepth : top});
    context.lineTo({cursor, top - height});
    context.stroke(line, kGridWidth);
  }
  context.addRoundedRect({x, top - height, width, height}, kOutlineRadius);
  context.stroke(line, kGridWidth);
}

}  // namespace

double drawTable(DrawingContext& context, ReportFonts& fonts, const std::vector<std::string>& headers,
                 const std::vector<std::vector<std::string>>& rows, double x, double top, double width, double bottom,
                 bool fillHeight, bool fitIndividualRows, bool measureDailyRows) {
  if (headers.empty()) return top;
  for (const auto& row : rows) {
    // The request model admits no other table; a row of another length would index past the columns.
    if (row.size() != headers.size()) throw NativePDFError::invalidDocument();
  }
  const std::vector<double> widths = columnWidths(headers, width, measureDailyRows);
  TableRowPlan plan;
  try {
    plan = planTableRows(context, fonts, headers, rows, widths, width, top, bottom, fillHeight, fitIndividualRows,
                         measureDailyRows);
  } catch (const TableCellMeasureFailure& failure) {
    writeCellFailure(failure.row() + 1, failure.column() + 1, false);
    throw failure.error();
  }
  const double height = plan.tableHeight();
  const TableLook look = lookOf(headers);
  const Outline outline{{x, top - height, width, height}};
  {
    const platform::SavedGraphicsState clipped(context);
    outline.clip(context);
    context.fillRect({x, top - plan.headerHeight, width, plan.headerHeight}, pale.rgba());
    for (std::size_t r = 1; r < rows.size(); r += 2) {
      context.fillRect({x, plan.rowLines[r + 1], width, plan.rowHeights[r]}, tableRowShade.rgba());
    }
  }

  double cursor = x + width;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const double left = cursor - widths[i];
    cursor = left;
    // The group caption of the two-level header spans column 7 as well, which lies to the left.
    const double reach = look.twoLevelHeader && i == 6 ? widths[7] : 0;
    const Rect area{left - reach, top - plan.headerHeight, widths[i] + reach, plan.headerHeight};
    drawCell(0, i + 1, true, [&] {
      outline.drawWithin(context, area,
                         [&] { drawCaption(context, fonts, headers, look, widths, i, left, top, plan.headerHeight); });
    });
  }

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double h = plan.rowHeights[r];
    const double y = plan.rowLines[r + 1];
    double cellCursor = x + width;
    for (std::size_t c = 0; c < headers.size(); ++c) {
      const double left = cellCursor - widths[c];
      cellCursor = left;
      const Rect box{left + 1, y + 0.5, widths[c] - 2, h - 1};
      drawCell(r + 1, c + 1, false, [&] {
        outline.drawWithin(context, {left, y, widths[c], h},
                           [&] { drawBodyCell(context, fonts, look, plan, r, c, rows[r][c], box); });
      });
    }
  }
  drawGrid(context, widths, plan, look, x, top, width, height);
  return top - height;
}

}  // namespace quorvel::report::NativeReportPDF
