/*
 * Lays out a report page's body with a cursor y that moves down the page, each block starting
 * where the one before left it. drawTableBody places the identity card and title, asks tableFloor
 * how low tables may go, draws the table or the sections, then hands the cursor to the card rows
 * and the late details. The card heights count twice, in cardReserve as room kept free and in
 * drawCardRows as room used, so a change to one needs a matching change to the other.
 */
#include "report/TableBodyLayout.h"

#include <span>
#include <vector>

#include "report/NativePDFError.h"
#include "report/PageDecorations.h"
#include "report/Report.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"
#include "report/TableDrawing.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr double kBodyTopDrop = 144;  // the body starts this far below the page's top edge
constexpr double kMargin = 20;

bool isDaily(std::string_view kind) { return kind == "daily" || kind == "daily-summary"; }

// The signature floor: the lowest y a table may reach when no card rows are reserved.
double signatureFloor(bool showSignatures) { return showSignatures ? 92 : 86; }

// One row of cards, top down by height; returns the row's bottom.
double cardRow(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> cards, double top,
               double height, double pageWidth) {
  return drawBadges(context, fonts, cards, kMargin, pageWidth - 2 * kMargin, top, height, false);
}

// Draws the page's cards under y by the arrangement of its kind and count; returns the cursor after them.
double drawCardRows(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> cards,
                    std::string_view kind, double y, double pageWidth) {
  const std::size_t n = cards.size();
  const auto requireRoom = [](bool room) {
    if (!room) throw NativePDFError::invalidDocument();
  };
  // Uses 10 + 44 + 9 = 63 of the 64 points that cardReserve keeps for four daily cards.
  if (isDaily(kind) && n == 4) {
    requireRoom(y - 10 - 44 >= 92);
    return cardRow(context, fonts, cards, y - 10, 44, pageWidth) - 9;
  }
  if (kind == "permission-monthly") {
    requireRoom(n == 4 && y - 10 - 50 >= 96);
    return cardRow(context, fonts, cards, y - 10, 50, pageWidth) - 12;
  }
  if (kind == "monthly" && n == 4) {
    requireRoom(y - 9 - 45 >= 96);
    return cardRow(context, fonts, cards, y - 9, 45, pageWidth) - 7;
  }
  // Six is the smallest count at which first(3) and last(3) do not overlap; five daily cards take
  // the single row at the end.
  if (isDaily(kind) && n >= 6) {
    // The first three and the last three cards; those between are not shown.
    requireRoom(y - 10 - 55 - 8 - 55 - 10 >= 94);
    y = cardRow(context, fonts, cards.first(3), y - 10, 55, pageWidth) - 8;
    return cardRow(context, fonts, cards.last(3), y, 55, pageWidth) - 10;
  }
  // Unlike the single-row checks, this one counts the closing gap of 9 too. The second row gets
  // the two or three cards left.
  if (kind == "individual" && (n == 5 || n == 6)) {
    requireRoom(y - 10 - 50 - 8 - 50 - 9 >= 96);
    y = cardRow(context, fonts, cards.first(3), y - 10, 50, pageWidth) - 8;
    return cardRow(context, fonts, cards.subspan(3), y, 50, pageWidth) - 9;
  }
  // The other kinds and counts share one row, which needs the cursor at 85 + 54 = 139 or higher.
  requireRoom(y - 10 - 44 >= 85);
  return cardRow(context, fonts, cards, y - 10, 44, pageWidth) - 9;
}

}  // namespace

TableOptions tableOptions(std::string_view kind) {
  return {kind == "monthly" || isDaily(kind), kind == "individual" || kind == "permission-monthly", isDaily(kind)};
}

double cardReserve(std::string_view kind, std::size_t badgeCount) {
  const std::size_t n = badgeCount;
  // 127 is the two-row layout, 10 + 50 + 8 + 50 + 9; 63 is the single row, 10 + 44 + 9.
  if (kind == "individual" && n >= 1) return n == 5 || n == 6 ? 127 : 63;
  if (isDaily(kind) && n == 4) return 64;
  if (kind == "permission-monthly" && n >= 1) {
    if (n != 4) throw NativePDFError::invalidDocument();
    return 72;
  }
  if (kind == "monthly" && n == 4) return 66;
  if (kind == "employee-events" && n >= 1) return 64;
  return 0;
}

double tableFloor(std::string_view kind, std::size_t badgeCount, bool showSignatures) {
  const double reserve = cardReserve(kind, badgeCount);
  const double floor = signatureFloor(showSignatures);
  if (reserve > 0) return std::max(floor, (showSignatures ? 96 : 85) + reserve);
  // cardReserve gives 0 for this layout, so its room is fixed here: the two rows take 138 points,
  // and 237 − 138 = 99 clears the 94 that drawCardRows asks for.
  if (isDaily(kind) && badgeCount >= 6) return std::max(floor, 237.0);
  return floor;
}

double drawTableBody(DrawingContext& context, ReportFonts& fonts, const ReportPage& page, std::string_view kind,
                     double pageWidth, double pageHeight) {
  double y = pageHeight - kBodyTopDrop;
  if (!page.identity().empty()) {
    y = drawIdentityCard(context, fonts, page.identity(), kMargin, pageWidth - 2 * kMargin, y) - 10;
  }
  if (!page.sectionTitle().empty()) {
    text(context, fonts, page.sectionTitle(), {23, y - 23, pageWidth - 46, 19}, 10.3, true, ink);
    y -= 27;
  }

  // Worked out before any table is drawn, so a card count that cardReserve rejects stops the page
  // ahead of its table.
  const double floor = tableFloor(kind, page.badges().size(), page.showSignatures());
  if (page.sections().empty()) {
    const TableOptions options = tableOptions(kind);
    y = drawTable(context, fonts, page.headers(), page.rows(), kMargin, y, pageWidth - 2 * kMargin, floor,
                  options.fillHeight, options.fitIndividualRows, options.measureDailyRows);
  } else {
    for (const ReportSection& section : page.sections()) {
      // The comparison is strict: with a floor of 92, a section starting at 120 is refused and one
      // at 120.5 goes on.
      if (!(y - 28 > floor)) throw NativePDFError::invalidDocument();
      text(context, fonts, section.title(), {23, y - 20, pageWidth - 46, 18}, 10.2, true, ink);
      y = drawTable(context, fonts, section.headers(), section.rows(), kMargin, y - 23, pageWidth - 2 * kMargin,
                    floor) -
          8;
    }
  }

  if (!page.badges().empty()) y = drawCardRows(context, fonts, page.badges(), kind, y, pageWidth);
  // The panel hangs from y, and its height does not enter the returned value.
  if (!page.lateEntries().empty()) drawDailyLateDetails(context, fonts, page.lateEntries(), pageWidth, y, kMargin);
  return y;
}

}  // namespace quorvel::report::NativeReportPDF
