#pragma once

#include <cstddef>
#include <string_view>

#include "platform/DrawingContext.h"
#include "report/Report.h"

// The body of a report page without analytics bars, groups or graphs: the identity band, the page's section
// title, its table (or its section tables), the rows of summary cards and the late-details panel, drawn
// downward from the body top. Before the table is drawn the layout keeps room under it for the card rows
// the report kind needs (the card reserve) and gives the table its lowest y (the table floor); each card
// arrangement then checks that its rows still end above a fixed line near the signature block.
// Page drawing space: points, y up.
namespace quorvel::report::NativeReportPDF {

class ReportFonts;

// The table options a report kind asks for on its page's own table (section tables use none).
struct TableOptions {
  bool fillHeight = false;         // "monthly", "daily", "daily-summary"
  bool fitIndividualRows = false;  // "individual", "permission-monthly"
  bool measureDailyRows = false;   // "daily", "daily-summary"
};
TableOptions tableOptions(std::string_view kind);

// The height kept free under the table for the card rows of a kind with badgeCount cards, in points.
// Throws NativePDFError::invalidDocument for "permission-monthly" with cards but not four.
double cardReserve(std::string_view kind, std::size_t badgeCount);

// The lowest y that the page's table or section tables may reach. Throws as cardReserve does.
double tableFloor(std::string_view kind, std::size_t badgeCount, bool showSignatures);

// Draws the body of the page from y = pageHeight − 144 down and returns the y below which nothing of the
// body stands. Throws NativePDFError::invalidDocument when the table, a section or the card rows do not
// fit above their floors, and passes on the errors of the drawing services (unreadableTableText after
// its cell line on standard error, missingCairo, invalidDocument of the late-details panel).
double drawTableBody(platform::DrawingContext& context, ReportFonts& fonts, const ReportPage& page,
                     std::string_view kind, double pageWidth, double pageHeight);

}  // namespace quorvel::report::NativeReportPDF
