#pragma once

// The line icons of summary cards. Coordinates are page points, origin at the lower-left corner, y up.

#include <string>
#include <string_view>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"
#include "report/Color.h"

namespace quorvel::report::NativeReportPDF {

using platform::DrawingContext;
using platform::Rect;

// "clock", "person-clock", "calendar", "calendar-check", "monitor" or "clipboard", from the title's words.
std::string summaryIconKey(std::string_view title);
// Strokes the line icon of the key (any unknown key: the clipboard) into the square.
void drawSummaryIcon(DrawingContext& context, std::string_view key, const Rect& rect, const Color& color);

}  // namespace quorvel::report::NativeReportPDF
