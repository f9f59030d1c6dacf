#pragma once

// The text of one table cell, wrapped at one fixed size. Coordinates are page points, origin at the lower-left corner,
// y up.

#include <string_view>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"
#include "report/ReportPalette.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;
using platform::Rect;

// Sets one cell's text centred in the rectangle at one fixed size, word-wrapped onto as many lines as it
// needs, each line placed by its ink box; never clipped, shrunk or shortened. Returns the height the
// lines need (lines × line height + 0.2). Throws NativePDFError::unreadableTableText when the text cannot
// be set inside the rectangle and NativePDFError::missingCairo from the font. With measureOnly nothing is
// drawn and the context is not used.
double tableText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double bodySize,
                 bool bold = false, const Color& color = ink, bool measureOnly = false);

}  // namespace quorvel::report::NativeReportPDF
