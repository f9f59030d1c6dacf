// Fitted table-cell text: wrapped at one size, placed by the ink box, refused rather than clipped.

#include "report/TableCellText.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/TextLine.h"
#include "platform/UnicodeText.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/TextBounds.h"

namespace quorvel::report::NativeReportPDF {

namespace {

using platform::BaseDirection;
using platform::TextLine;

// Tolerances of the fit tests, in points.
constexpr double kWidthTolerance = 0.1;  // a line may exceed the available width by this much
constexpr double kSideMargin = 0.25;     // the ink keeps this far from the left and right edges
constexpr double kEdgeMargin = 0.05;     // and this far from the top and bottom edges

std::string withSpacesForLineFeeds(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '\n', ' ');
  return result;
}

// Greedy fill of words into lines no wider than the available width; a word wider than that stands
// alone on its line.
std::vector<std::string> wrapWords(const std::vector<std::string>& words, double available,
                                   const std::function<TextLine(const std::string&)>& measure) {
  std::vector<std::string> lines;
  std::string current;
  for (const std::string& word : words) {
    const std::string candidate = current.empty() ? word : current + " " + word;
    if (!current.empty() && measure(candidate).width() > available) {
      lines.push_back(std::move(current));
      current = word;
    } else {
      current = candidate;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

double inkHeight(const TextLine& line) {
  return line.inkBox() ? line.inkBox()->height : line.ascent() + line.descent();
}

}  // namespace

double tableText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& rect, double bodySize,
                 bool bold, const Color& color, bool measureOnly) {
  if (text.empty() || rect.width <= 3 || rect.height <= 3) return 0;
  // Longer than any cell of any page can hold: the failure its measurement would end in, without one.
  if (text.size() > kMaxBlockTextBytes) throw NativePDFError::unreadableTableText();
  const Font face = fonts.font(bodySize, bold);
  const auto measure = [&](const std::string& line) {
    return TextLine::layout(line, face, BaseDirection::rightToLeft, color.rgba());
  };

  const std::string cellText = withSpacesForLineFeeds(text);
  const double available = rect.width - 3;
  std::vector<std::string> texts{cellText};
  if (measure(cellText).width() > available) {
    const auto words = platform::splitAtWhiteSpace(cellText);
    if (words && words->size() >= 2) {
      std::vector<std::string> wrapped = wrapWords(*words, available, measure);
      if (wrapped.size() >= 2) texts = std::move(wrapped);
    }
  }

  std::vector<TextLine> lines;
  double tallest = 0;
  for (const std::string& line : texts) {
    lines.push_back(measure(line));
    tallest = std::max(tallest, inkHeight(lines.back()));
  }
  const double lineHeight = std::max(tallest + 1, 1.38 * bodySize);
  const double count = static_cast<double>(lines.size());
  const double needed = count * lineHeight + 0.2;

  if (measureOnly) {
    for (const TextLine& line : lines) {
      if (line.width() > available + kWidthTolerance) throw NativePDFError::unreadableTableText();
      if (line.inkBox() && line.inkBox()->width > rect.width - 0.5) throw NativePDFError::unreadableTableText();
    }
    return needed;
  }

  if (lines.size() >= 2 && count * lineHeight > rect.height - 0.2) throw NativePDFError::unreadableTableText();

  const platform::SavedGraphicsState saved(context);
  context.clipToRect(rect.insetBy(kSideMargin, kEdgeMargin));
  const double pitch = std::min(lineHeight, rect.height / count);
  const double blockTop = rect.midY() + count * pitch / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    const auto& ink = line.inkBox();
    const double inkTop = ink ? ink->maxY() : line.ascent();
    const double inkBottom = ink ? -ink->minY() : line.descent();
    const double baseline =
        blockTop - static_cast<double>(i + 1) * pitch + (pitch - inkTop - inkBottom) / 2 + inkBottom;
    const double start = rect.midX() - (ink ? ink->midX() : line.width() / 2);
    if (line.width() > available + kWidthTolerance) throw NativePDFError::unreadableTableText();
    if (ink) {
      const Rect placed = ink->offsetBy(start, baseline);
      if (placed.minX() < rect.minX() + kSideMargin || placed.maxX() > rect.maxX() - kSideMargin ||
          placed.minY() < rect.minY() + kEdgeMargin || placed.maxY() > rect.maxY() - kEdgeMargin) {
        throw NativePDFError::unreadableTableText();
      }
    }
    context.drawTextLine(line, {start, baseline});
  }
  return needed;
}

}  // namespace quorvel::report::NativeReportPDF
