#pragma once

// Single-line labels, the period subtitle and stretched images. Coordinates are page points, origin at the lower-left
// corner, y up.

#include <optional>
#include <string_view>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"
#include "platform/RasterImage.h"
#include "report/ReportPalette.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;
using platform::Rect;

enum class TextAlignment { left, right, center, justified, natural };

// One right-to-left line shrunk by 0.91 per attempt (at most 22) until it fits the rectangle less 2 pt
// left and right and 0.9 pt top and bottom. A plain label (no minimum size) goes down to the first size
// at or below 4.2 pt and is clipped 0.35/0.1 pt inside its rectangle; a strict label goes down to exactly
// its minimum size and throws NativePDFError::unreadableTableText when it still overflows by more than
// 0.1 pt. An empty text or a rectangle 4 pt or less wide or high draws nothing.
void text(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double size,
          bool bold = false, const Color& color = ink, TextAlignment alignment = TextAlignment::center,
          bool inkCentered = false, std::optional<double> minimumSize = std::nullopt);

// A label that reads from its start, such as a person's name: shrunk as a plain label is, but not below
// `smallestSize`; a text still wider than the rectangle's room there is shortened instead of clipped, to its
// first whole words and " …", or, when not even its first word fits, to that word's first letters and "…".
// A rectangle too low for `smallestSize` gets the plain label. Draws nothing where `text` draws nothing;
// throws only what the fonts throw.
void shortenedText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double size,
                   double smallestSize, bool bold = false, const Color& color = ink,
                   TextAlignment alignment = TextAlignment::center);

// The date colour of the period subtitle.
inline constexpr Color subtitleDateColor = Color::sRGB(0.08, 0.37, 0.27);

// The subtitle line under a report's title: 9.2 pt muted, its dd/mm/yyyy dates (ASCII digits) heavy in
// the date colour, centred; when it is wider than the rectangle less 6 pt, a plain 8.2 pt label in the
// date colour instead.
void periodSubtitle(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect);

// Draws the image stretched over the rectangle with high interpolation quality. Does not throw.
void image(const platform::RasterImage& picture, DrawingContext& context, const Rect& rect);

}  // namespace quorvel::report::NativeReportPDF
