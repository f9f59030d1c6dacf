#pragma once

// Summary cards: their fitted texts, notes, rows and icon panels. Coordinates are page points, origin at the lower-left
// corner, y up.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"
#include "report/Color.h"
#include "report/ReportBadge.h"

namespace quorvel::report::NativeReportPDF {

class ReportFonts;

using platform::DrawingContext;
using platform::Rect;

inline constexpr Color cardInk = Color::sRGB(0.15, 0.19, 0.18);
inline constexpr Color cardMuted = Color::sRGB(0.32, 0.37, 0.35);

// One line fitted into a box by its ink, shrinking 0.25 pt per attempt from size down to minimum; never
// clipped. Throws NativePDFError::cardTextOverflow(diagnostic) when a diagnostic is given, else
// unreadableTableText, when it does not fit at the minimum. A text of only white space draws nothing.
void summaryText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& box, double size,
                 double minimum, bool bold, const Color& color, std::optional<std::string> diagnostic = std::nullopt,
                 bool alignRight = false, bool tableFace = false);

struct SummaryNoteLine {
  std::string text;
  double height = 0;  // points
};

// A card note wrapped at 8 pt regular to the width less 3 pt. Throws unreadableTableText for a word wider
// than that.
std::vector<SummaryNoteLine> summaryNoteLines(ReportFonts& fonts, std::string_view note, double width);
// Draws a wrapped note centred in the box at 8 pt in cardMuted. Throws unreadableTableText when the block
// is taller than the box less 0.2 pt or a line cannot be drawn.
void summaryNote(DrawingContext& context, ReportFonts& fonts, std::string_view note, const Rect& box);

// One row of summary cards laid out from the right. Returns top − height (top for no cards).
double drawBadges(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> badges, double x,
                  double width, double top, double height, bool identity = false);

// factor × component + whiteAmount per sRGB component, limited to 0…1, alpha 1; a grey is unchanged.
Color insetPanelShade(const Color& color, double factor, double whiteAmount = 0);
// The shaded icon panel of a card; draws nothing outside the panel rectangle.
void drawInsetIcon(DrawingContext& context, const Rect& panel, std::string_view key, std::string_view category,
                   bool alignRight = false);

}  // namespace quorvel::report::NativeReportPDF
