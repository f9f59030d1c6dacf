#pragma once

// The analytics body of a page: cards, chart, totals and companion table. Coordinates are page points, origin at the
// lower-left corner, y up.

#include <string>

#include "platform/DrawingContext.h"
#include "report/Report.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;

// The analytics body of a page with analytics bars, from top down between the margins of a page `width`
// wide: the card row, a white chart panel with the three series' legend (attendance green, absence red,
// personal permission gold), three rings for one employee or three lines across two or more (their axis
// marked at the quarters of 100 % in the rate unit, and in whole steps of 1, 2 or 5 times a power of ten up
// to a marked top, at most six steps, in the count unit), the totals line of each series at the panel's
// foot, and, when the page's table has 1 to 6 rows, that table to the right of the chart. Labels shrink
// and are clipped, never fail; a name under the plot or the rings is shrunk to 6.5 pt at the least and
// then shortened to its first words and "…" (shortenedText), never clipped. Throws
// NativePDFError::invalidDocument, with nothing drawn, when a number the chart writes is not writable
// (analyticsNumbersWritable), or when the companion table ends below y 100; passes on the errors of
// drawBadges, drawTable and the fonts.
void drawAnalyticsChart(DrawingContext& context, ReportFonts& fonts, const ReportPage& page, double width, double top,
                        double margin);

// The largest magnitude the chart writes as a whole number: 2^63, the first value past the signed 64-bit
// range. Values from the request have no upper bound, and a rate or a sum of them may even be infinite.
inline constexpr double kLargestWritableNumber = 9223372036854775808.0;

// The chart's display text of a series value: "%.1f" when the value has a fraction, else its whole digits;
// "%" appended in the rate unit (12 → "12", 2.5 → "2.5", rate 85.71 → "85.7%"). Throws
// NativePDFError::invalidDocument for a value that is not finite or whose magnitude is 2^63 or more.
std::string analyticsDisplayValue(double value, bool rate);

// A series' totals line: the whole part of the sum (cut toward zero), " ÷ ", the whole part of the workdays,
// " = " and the percentage "%.1f%%" of sum ÷ workdays, or "—" when the workdays are 0 ("17 ÷ 20 = 85.0%",
// "0 ÷ 0 = —"). Throws NativePDFError::invalidDocument as analyticsDisplayValue does, for any of the three.
std::string analyticsTotalsText(double sum, double workdays);

// True when every number the page's analytics chart would write (series values on a ring, axis labels, the
// totals lines) is finite and of a magnitude below 2^63. Cannot fail.
bool analyticsNumbersWritable(const ReportPage& page);

}  // namespace quorvel::report::NativeReportPDF
