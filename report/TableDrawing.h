#pragma once

// One table of a report page: outline, header row, body rows and grid. Coordinates are page points, origin at the
// lower-left corner, y up.

#include <string>
#include <vector>

#include "platform/DrawingContext.h"
#include "report/Color.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;

// Draws one table, laid out right to left (the first header and the first cell of every row at the right
// edge): a rounded outline, the pale header row with its captions, the body rows with every second row
// shaded, and the grid. Column widths come from the column plan, row heights from the row plan
// (report/TableRowPlan.h); every row holds one cell per header. Returns the y of the table's lower edge;
// top itself, with nothing drawn, when there are no headers.
//
// Nothing of the text is clipped: a caption or cell that cannot be set first writes
// "PDF_TABLE_CELL_FAILED row=<row from 1> column=<column from 1> header=false" (for a caption "row=0 ...
// header=true") and a line feed to standard error, then throws its error (NativePDFError::
// unreadableTableText, or missingCairo from the fonts). Throws NativePDFError::invalidDocument, with
// nothing drawn and nothing written, when the rows cannot be set between top and bottom. On a failure the
// table is left unfinished; the caller abandons the page.
double drawTable(DrawingContext& context, ReportFonts& fonts, const std::vector<std::string>& headers,
                 const std::vector<std::vector<std::string>>& rows, double x, double top, double width, double bottom,
                 bool fillHeight = false, bool fitIndividualRows = false, bool measureDailyRows = false);

// Colours of the table body (sRGB).
inline constexpr Color tableRowShade = Color::sRGB(0.962, 0.98, 0.99);
inline constexpr Color absentMarkColor = Color::sRGB(0.72, 0.09, 0.16);
inline constexpr Color presentMarkColor = Color::sRGB(0.05, 0.38, 0.23);
inline constexpr Color permissionTotalColor = Color::sRGB(0.52, 0.07, 0.12);
inline constexpr Color absenceTextColor = Color::sRGB(0.7, 0.12, 0.19);

}  // namespace quorvel::report::NativeReportPDF
