// Plain and strict labels, the period subtitle and pictures.

#include "report/ReportLabels.h"

#include <algorithm>
#include <vector>

#include "platform/TextLine.h"
#include "platform/UnicodeText.h"
#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/TextBounds.h"

namespace quorvel::report::NativeReportPDF {

namespace {

using platform::BaseDirection;
using platform::TextLine;

constexpr double kShrinkFactor = 0.91;
constexpr int kMaximumAttempts = 22;
constexpr double kPlainSizeFloor = 4.2;
constexpr double kStrictTolerance = 0.1;

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// dd/mm/yyyy in ASCII digits at the offset.
bool isDateAt(std::string_view text, std::size_t at) {
  static constexpr std::string_view kShape = "00/00/0000";
  if (at + kShape.size() > text.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[at + i];
    if (kShape[i] == '/' ? c != '/' : !isAsciiDigit(c)) return false;
  }
  return true;
}

}  // namespace

void text(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double size, bool bold,
          const Color& color, TextAlignment alignment, bool inkCentered, std::optional<double> minimumSize) {
  if (text.empty() || rect.width <= 4 || rect.height <= 4) return;
  if (text.size() > kMaxLineTextBytes) {
    // Longer than any box at the smallest size: a strict label fails as its last attempt would, a plain
    // one is clipped anyway and keeps only what a page could ever show of it.
    if (minimumSize) throw NativePDFError::unreadableTableText();
    text = text.substr(0, platform::graphemePrefixWithinBytes(text, kMaxLineTextBytes));
  }
  const platform::SavedGraphicsState saved(context);

  const Rect inner = rect.insetBy(2, 0.9);
  const double roomWidth = std::max(3.0, inner.width - 1);
  const double roomHeight = std::max(3.0, inner.height - 0.5);
  const double floor = minimumSize.value_or(kPlainSizeFloor);

  double current = size;
  std::optional<TextLine> line;
  for (int attempt = 0; attempt < kMaximumAttempts; ++attempt) {
    line = TextLine::layout(text, fonts.font(current, bold), BaseDirection::rightToLeft, color.rgba());
    if (line->width() <= roomWidth && line->ascent() + line->descent() <= roomHeight) break;
    if (current <= floor) break;
    current = std::max(current * kShrinkFactor, minimumSize.value_or(0));
    // After the last attempt the size stands one reduction below the line's, as the ink lift expects.
  }

  if (minimumSize && (line->width() > roomWidth + kStrictTolerance ||
                      line->ascent() + line->descent() > roomHeight + kStrictTolerance)) {
    throw NativePDFError::unreadableTableText();
  }

  context.clipToRect(rect.insetBy(0.35, 0.1));
  double start;
  switch (alignment) {
    case TextAlignment::left: start = inner.minX(); break;
    case TextAlignment::right: start = inner.maxX() - line->width(); break;
    default: start = rect.midX() - line->width() / 2; break;
  }
  const double lift = inkCentered ? std::min(0.55, 0.025 * current) : 0;
  const double baseline = rect.midY() - (line->ascent() - line->descent()) / 2 + lift;
  context.drawTextLine(*line, {start, baseline});
}

void periodSubtitle(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect) {
  if (text.empty()) return;
  const Font regular = fonts.font(9.2, false);
  const Font heavy = fonts.font(9.2, true);

  std::vector<platform::TextSpan> spans;
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!isDateAt(text, at)) {
      ++at;
      continue;
    }
    if (at > plainFrom) spans.push_back({plainFrom, at, regular, muted.rgba()});
    spans.push_back({at, at + 10, heavy, subtitleDateColor.rgba()});
    at += 10;
    plainFrom = at;
  }
  if (plainFrom < text.size()) spans.push_back({plainFrom, text.size(), regular, muted.rgba()});

  const TextLine line = TextLine::layout(text, spans, BaseDirection::rightToLeft);
  if (line.width() <= rect.width - 6) {
    const platform::SavedGraphicsState saved(context);
    context.clipToRect(rect);
    const double start = rect.midX() - line.width() / 2;
    const double baseline = rect.midY() - (line.ascent() + line.descent()) / 2 + line.descent();
    context.drawTextLine(line, {start, baseline});
    return;
  }
  NativeReportPDF::text(context, fonts, text, rect, 8.2, false, subtitleDateColor, TextAlignment::center, false,
                        std::nullopt);
}

void image(const platform::RasterImage& picture, DrawingContext& context, const Rect& rect) {
  try {
    const platform::SavedGraphicsState saved(context);
    context.drawImage(picture, rect, true);
  } catch (const platform::DrawingError&) {
    // A picture never fails the page; a broken drawing context is caught by the output checks.
  }
}

}  // namespace quorvel::report::NativeReportPDF
