#pragma once

// One page of a report: frame, header, body, signatures and page number. Coordinates are page points, origin at the
// lower-left corner, y up.

#include <cstdint>

#include "platform/DrawingContext.h"
#include "platform/RasterImage.h"
#include "report/Report.h"
#include "report/ReportRender.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;

// Draws one page into the context's open page: frame, header with logo, title and subtitle, the body,
// the signature block when the page asks for it, and the page number line "<n> من <total>". Neither begins
// nor ends the page. The body is the analytics chart when the page has analytics bars, else the rankings
// dashboard when it has groups or graphs, else the table body. Throws the first error of any step unchanged.
void renderPage(DrawingContext& context, ReportFonts& fonts, const platform::RasterImage& logo, const ReportPage& page,
                const Report& report, PageSize size, std::int64_t pageNumber, std::int64_t total,
                const ApprovalImages& approvals);

}  // namespace quorvel::report::NativeReportPDF
