#pragma once

// The identity band, the late-details panel and the approval images of a page. Coordinates are page points, origin at
// the lower-left corner, y up.

#include <cstdint>
#include <span>
#include <string>

#include "platform/DrawingContext.h"
#include "platform/RasterImage.h"
#include "report/Report.h"
#include "report/ReportBadge.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;

// The identity band of an individual report's page: a dark-teal rounded band 45 pt high hanging from top,
// one label-and-value cell per entry, the first cell at the right end. Returns top − 45, or top with
// nothing drawn for no entries. Its texts are plain labels (they shrink and are clipped, never fail).
double drawIdentityCard(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> identity, double x,
                        double width, double top);

// The late-details panel: a purple panel from top down, across the page width less the margin on each
// side, listing the entries two to a row, right column first. Throws NativePDFError::invalidDocument, with
// nothing drawn, when the panel's bottom would lie below y 92.
void drawDailyLateDetails(DrawingContext& context, ReportFonts& fonts, std::span<const ReportLateEntry> entries,
                          double width, double top, double margin);

// A late time as the panel writes it: "<hours> ساعة و<minutes> دقيقة (<total> د)", plain decimal digits.
std::string lateTimeText(std::int64_t minutes);

// An optional signature or stamp scaled (up or down) to fit maxWidth × maxHeight, centred on centerX and
// vertically within baseY … baseY + maxHeight, with high interpolation quality. Nothing for no image or an
// image without pixels. Does not throw.
void drawApprovalImage(DrawingContext& context, const platform::RasterImage* image, double centerX, double baseY,
                       double maxWidth, double maxHeight);

}  // namespace quorvel::report::NativeReportPDF
