#pragma once

// The rankings dashboard body of a page. Coordinates are page points, origin at the lower-left corner, y up.

#include <span>
#include <vector>

#include "platform/DrawingContext.h"
#include "report/Report.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;

// The dashboard body of a page with ranking groups or graph cards (and no analytics bars). Graph cards
// without groups: one card row 50 pt high across the content width. Groups: one ranking panel per group
// (at most four) in two columns and two rows between top and y 99, the first group at the top right.
// Every text is a card text line that shrinks to its minimum and otherwise fails; nothing is clipped.
// When the process arguments hold "--pdf-self-test" or "--pdf-acceptance-suite", writes
// "EDITORIAL_RANKINGS_ROWS_OK rows=<rows drawn>", "RANKING_LIST_HEADER_OK" and "RANKING_COLUMNS_HEADER_OK" on
// standard output after the last panel of a page with groups.
//
// Throws NativePDFError::invalidDocument, before anything is drawn, for more than four groups or a top
// below 448 (panels lower than 170 pt); cardTextOverflow for names and jobs too wide at both size pairs
// (7.25/6.5, then 6.5/6) or a name, job, workdays or quantity text that does not fit its cell;
// unreadableTableText for any other text that does not fit; missingCairo from the fonts. What was drawn
// before a failure stays on the page.
void drawDashboard(DrawingContext& context, ReportFonts& fonts, const ReportPage& page, double width, double top,
                   double margin);

// The six column widths of a ranking panel's table of `width` points, left to right: ratio 38, quantity
// (at least 46, else its widest unqualified text at 7.25 pt medium), workdays (at least 38, else its widest
// text at 6 pt), job, name, row number 20. A text needs its width in the card font (the larger of its
// advance and its ink) + 7.5 pt. Name and job get their needs, and with at least one bar no less than their
// column captions ("الاسم", "المسمى" at 6.25 pt medium) need; the name column takes the spare width up to
// 130 pt, the job column the rest. The widths add up to `width`. Throws NativePDFError::cardTextOverflow
// ("المفاضلة: مساحة الاسم والمسمى") when name and job do not both fit; missingCairo from the fonts.
std::vector<double> rankingIdentityWidths(ReportFonts& fonts, std::span<const ReportBar> bars, double width,
                                          double nameSize, double jobSize);

}  // namespace quorvel::report::NativeReportPDF
