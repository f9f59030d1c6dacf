#pragma once

// The report colours, the tones of badges and bars, and the rounded panel. Coordinates are page points, origin at the
// lower-left corner, y up.

#include <optional>
#include <string_view>

#include "platform/DrawingContext.h"
#include "platform/Geometry.h"
#include "report/Color.h"

namespace quorvel::report::NativeReportPDF {

using platform::DrawingContext;
using platform::Rect;

inline constexpr Color navy = Color::sRGB(0.036, 0.215, 0.267);
inline constexpr Color teal = Color::sRGB(0.055, 0.54, 0.57);
inline constexpr Color mint = Color::sRGB(0.17, 0.75, 0.63);
inline constexpr Color ink = Color::sRGB(0.08, 0.23, 0.31);
inline constexpr Color muted = Color::sRGB(0.32, 0.44, 0.5);
inline constexpr Color pale = Color::sRGB(0.91, 0.96, 0.975);
inline constexpr Color border = Color::sRGB(0.77, 0.86, 0.89);
inline constexpr Color ministryLetterColor = Color::sRGB(0, 0.685, 0.66);
inline constexpr Color white = Color::greyLevel(1);
inline constexpr Color green = Color::sRGB(0.1, 0.58, 0.4);
inline constexpr Color red = Color::sRGB(0.75, 0.23, 0.32);
inline constexpr Color gold = Color::sRGB(0.76, 0.51, 0.17);
inline constexpr Color purple = Color::sRGB(0.49, 0.35, 0.68);
inline constexpr Color remoteTeal = Color::sRGB(0.04, 0.44, 0.47);
inline constexpr Color badgeBlue = Color::sRGB(0.12, 0.38, 0.61);

// Tone names are compared exactly ("green", "red", "gold", "purple", "teal", "blue"); any other name is
// an unlisted tone.
Color tone(std::string_view name);
Color toneFill(std::string_view name);
Color toneStroke(std::string_view name);

// Fills a rounded rectangle (non-zero rule) and, with a stroke colour, outlines it at 0.65 pt on top.
// Leaves the fill colour (and stroke colour and width) set, as a drawing context does.
void rounded(DrawingContext& context, const Rect& rect, double radius, const Color& color,
             std::optional<Color> stroke = std::nullopt);

}  // namespace quorvel::report::NativeReportPDF
