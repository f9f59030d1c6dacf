// Plain and strict labels, the period subtitle and pictures.

#include "report/ReportLabels.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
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
// What a shortened text ends with: after its last whole word, or right after its last letter when not even
// its first word fits.
constexpr std::string_view kWordsCut = " …";
constexpr std::string_view kLettersCut = "…";

// The room a line has in a label's rectangle: the rectangle less 2 pt left and right and 0.9 pt top and
// bottom, and of that 1 pt of width and 0.5 pt of height, never below 3 pt either way.
struct LabelRoom {
  Rect inner;
  double width;
  double height;

  explicit LabelRoom(const Rect& rect)
      : inner(rect.insetBy(2, 0.9)), width(std::max(3.0, inner.width - 1)), height(std::max(3.0, inner.height - 0.5)) {}
};

double height(const TextLine& line) { return line.ascent() + line.descent(); }

// A laid-out line and the size the label ends at: the line's own size, or one reduction below it when the
// attempts ran out (the ink lift is taken from that size).
struct SizedLine {
  TextLine line;
  double size;
};

// The label's shrinking: the line at `size`, then smaller by kShrinkFactor per attempt (never below
// `least`, at most kMaximumAttempts) until it fits the room or its size is at or below `floor`.
SizedLine shrunk(ReportFonts& fonts, std::string_view text, const LabelRoom& room, double size, bool bold,
                 const Color& color, double floor, double least) {
  double current = size;
  std::optional<TextLine> line;
  for (int attempt = 0; attempt < kMaximumAttempts; ++attempt) {
    line = TextLine::layout(text, fonts.font(current, bold), BaseDirection::rightToLeft, color.rgba());
    if (line->width() <= room.width && height(*line) <= room.height) break;
    if (current <= floor) break;
    current = std::max(current * kShrinkFactor, least);
  }
  return {std::move(*line), current};
}

// Draws the line in its rectangle, clipped 0.35/0.1 pt inside it.
void place(DrawingContext& context, const SizedLine& fitted, const Rect& rect, const LabelRoom& room,
           TextAlignment alignment, bool inkCentered) {
  const platform::SavedGraphicsState saved(context);
  const TextLine& line = fitted.line;
  context.clipToRect(rect.insetBy(0.35, 0.1));
  double start;
  switch (alignment) {
    case TextAlignment::left: start = room.inner.minX(); break;
    case TextAlignment::right: start = room.inner.maxX() - line.width(); break;
    default: start = rect.midX() - line.width() / 2; break;
  }
  const double lift = inkCentered ? std::min(0.55, 0.025 * fitted.size) : 0;
  const double baseline = rect.midY() - (line.ascent() - line.descent()) / 2 + lift;
  context.drawTextLine(line, {start, baseline});
}

// No page could ever show more of a one-line text than its first kMaxLineTextBytes bytes.
std::string_view withinLineBytes(std::string_view text) {
  if (text.size() <= kMaxLineTextBytes) return text;
  return text.substr(0, platform::graphemePrefixWithinBytes(text, kMaxLineTextBytes));
}

// The largest k in 1 … most for which fits(k) holds, found by halving (wider texts for larger k), or 0 when
// fits(1) does not hold.
std::size_t largestFitting(std::size_t most, const std::function<bool(std::size_t)>& fits) {
  std::size_t low = 0;
  std::size_t high = most;
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// The start of a text that is wider than `width` points in the font, as one line no wider than that: its
// first whole words and " …", else its first letters and "…", else "…" alone.
TextLine leadingPart(std::string_view text, const Font& font, const Color& color, double width) {
  const auto lineOf = [&](const std::string& shown) {
    return TextLine::layout(shown, font, BaseDirection::rightToLeft, color.rgba());
  };
  const std::vector<std::string> words = platform::splitAtWhiteSpace(text).value_or(std::vector<std::string>{});
  const auto firstWords = [&](std::size_t count) {
    std::string shown;
    for (std::size_t i = 0; i < count; ++i) shown += (i == 0 ? "" : " ") + words[i];
    return shown + std::string(kWordsCut);
  };
  // The whole text did not fit: with its words rejoined, at most all but its last.
  const std::size_t keptWords = largestFitting(words.empty() ? 0 : words.size() - 1, [&](std::size_t count) {
    return lineOf(firstWords(count)).width() <= width;
  });
  if (keptWords > 0) return lineOf(firstWords(keptWords));

  const std::string_view first = words.empty() ? text : std::string_view(words.front());
  const auto firstLetters = [&](std::size_t count) {
    return std::string(first.substr(0, platform::graphemePrefixLength(first, count))) + std::string(kLettersCut);
  };
  const std::size_t keptLetters = largestFitting(
      platform::graphemeCount(first), [&](std::size_t count) { return lineOf(firstLetters(count)).width() <= width; });
  return lineOf(keptLetters > 0 ? firstLetters(keptLetters) : std::string(kLettersCut));
}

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
    text = withinLineBytes(text);
  }
  const LabelRoom room(rect);
  const SizedLine fitted =
      shrunk(fonts, text, room, size, bold, color, minimumSize.value_or(kPlainSizeFloor), minimumSize.value_or(0));
  if (minimumSize &&
      (fitted.line.width() > room.width + kStrictTolerance || height(fitted.line) > room.height + kStrictTolerance)) {
    throw NativePDFError::unreadableTableText();
  }
  place(context, fitted, rect, room, alignment, inkCentered);
}

void shortenedText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double size,
                   double smallestSize, bool bold, const Color& color, TextAlignment alignment) {
  if (text.empty() || rect.width <= 4 || rect.height <= 4) return;
  text = withinLineBytes(text);
  const LabelRoom room(rect);
  SizedLine fitted = shrunk(fonts, text, room, size, bold, color, smallestSize, smallestSize);
  if (height(fitted.line) > room.height) {
    // Too low a rectangle for the smallest size: shortening would not help, the plain label's shrinking does.
    NativeReportPDF::text(context, fonts, text, rect, size, bold, color, alignment);
    return;
  }
  if (fitted.line.width() > room.width) {
    fitted.line = leadingPart(text, fonts.font(fitted.size, bold), color, room.width);
  }
  place(context, fitted, rect, room, alignment, false);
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
