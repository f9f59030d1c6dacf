// Tone colours of cards, groups and graphs, and the rounded panel shape.

#include "report/ReportPalette.h"

namespace quorvel::report::NativeReportPDF {

namespace {

// The name views a string literal, so the table holds no owned text and can be constexpr.
struct ToneEntry {
  std::string_view name;
  Color accent;
  Color fill;
  Color stroke;
};

// Shared by the "blue" row and the fallbacks of toneFill and toneStroke, so a change here moves
// both.
constexpr Color kUnlistedFill = Color::sRGB(0.904, 0.952, 0.985);
constexpr Color kUnlistedStroke = Color::sRGB(0.75, 0.85, 0.92);

// Tested in this order; "blue" has an accent of its own but the unlisted fill and stroke.
constexpr ToneEntry kTones[] = {
    {"green", green, Color::sRGB(0.9, 0.965, 0.927), Color::sRGB(0.73, 0.86, 0.78)},
    {"red", red, Color::sRGB(0.995, 0.921, 0.932), Color::sRGB(0.91, 0.78, 0.8)},
    {"gold", gold, Color::sRGB(0.998, 0.955, 0.864), Color::sRGB(0.91, 0.83, 0.68)},
    {"purple", purple, Color::sRGB(0.951, 0.924, 0.99), Color::sRGB(0.85, 0.79, 0.93)},
    {"teal", remoteTeal, Color::sRGB(0.87, 0.96, 0.95), Color::sRGB(0.61, 0.82, 0.81)},
    {"blue", badgeBlue, kUnlistedFill, kUnlistedStroke},
};

// The pointer refers into the static table and stays valid; nullptr leaves the fallback to each
// caller.
const ToneEntry* findTone(std::string_view name) {
  for (const ToneEntry& entry : kTones) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

// The listed "teal" and the fallback differ: tone("teal") gives remoteTeal, while tone("Green")
// matches no row and gives the constant teal.
Color tone(std::string_view name) {
  const ToneEntry* entry = findTone(name);
  return entry ? entry->accent : teal;
}

Color toneFill(std::string_view name) {
  const ToneEntry* entry = findTone(name);
  return entry ? entry->fill : kUnlistedFill;
}

Color toneStroke(std::string_view name) {
  const ToneEntry* entry = findTone(name);
  return entry ? entry->stroke : kUnlistedStroke;
}

void rounded(DrawingContext& context, const Rect& rect, double radius, const Color& color,
             std::optional<Color> stroke) {
  context.addRoundedRect(rect, radius);
  context.fill(color.rgba());
  if (stroke) {
    // The outline gets its own path instead of relying on the one the fill has used. It comes
    // second because the line straddles the edge, about 0.325 pt each side, and the fill would
    // cover its inner half.
    context.addRoundedRect(rect, radius);
    context.stroke(stroke->rgba(), 0.65);
  }
}

}  // namespace quorvel::report::NativeReportPDF
