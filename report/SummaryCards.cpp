// Card text lines, card notes, the summary card row and the inset icon panels.

#include "report/SummaryCards.h"

#include <algorithm>
#include <string>

#include "platform/TextLine.h"
#include "platform/UnicodeText.h"
#include "report/NativePDFError.h"
#include "report/ReportBadge.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/SummaryIcons.h"
#include "report/TextBounds.h"

namespace quorvel::report::NativeReportPDF {

namespace {

using platform::BaseDirection;
using platform::TextLine;

constexpr double kShrinkStep = 0.25;
constexpr double kNoteSize = 8;

// Card geometry, points.
constexpr double kCardGap = 6;
constexpr double kCardRadius = 5;
constexpr double kIconPanelWidth = 26;
constexpr double kTextInset = 4;
// The 4 pt inset at the left, the 26 pt icon panel and 4 pt between text and panel.
constexpr double kTextColumnLoss = 34;  // card width − text column width
constexpr double kTextRow = 12;
// Height the content must leave free; since the content is centred, at least 2 pt remain above and
// below it.
constexpr double kContentReserve = 4;

std::string withSpacesForLineFeeds(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '\n', ' ');
  return result;
}

bool isBlank(std::string_view text) {
  const auto words = platform::splitAtWhiteSpace(text);
  // When the split gives no result, only an empty text counts as blank, so other text still goes
  // on to the layout.
  return words ? words->empty() : text.empty();
}

std::vector<std::string> words(const std::string& text) {
  auto split = platform::splitAtWhiteSpace(text);
  // A text that cannot be split is kept as one word, which the wrapping then either fits on a line
  // or refuses.
  return split ? std::move(*split) : std::vector<std::string>{text};
}

// The width a note line takes: its typographic width or its ink width, whichever is larger.
double noteLineWidth(const TextLine& line) {
  // Both widths matter because summaryText later checks the typographic width and the ink
  // separately.
  return std::max(line.width(), line.inkBox() ? line.inkBox()->width : 0.0);
}

}  // namespace

void summaryText(DrawingContext& context, ReportFonts& fonts, std::string_view text, const Rect& box, double size,
                 double minimum, bool bold, const Color& color, std::optional<std::string> diagnostic, bool alignRight,
                 bool tableFace) {
  if (isBlank(text)) return;
  if (text.size() > kMaxLineTextBytes) {  // fits no box at its minimum size; fails without a layout
    if (diagnostic) throw NativePDFError::cardTextOverflow(*diagnostic);
    throw NativePDFError::unreadableTableText();
  }
  const std::string line = withSpacesForLineFeeds(text);
  double current = size;
  for (;;) {
    const Font face = tableFace ? fonts.font(current, bold) : fonts.cardFont(current, bold);
    const TextLine laid =
        TextLine::layout(line, face, tableFace ? BaseDirection::rightToLeft : BaseDirection::natural, color.rgba());
    const auto& ink = laid.inkBox();
    double x;
    if (alignRight) {
      // Ink coordinates are relative to the line origin, so subtracting the ink's right edge puts
      // that edge 1.5 pt inside the box.
      x = box.maxX() - 1.5 - (ink ? ink->maxX() : laid.width());
    } else {
      x = box.midX() - (ink ? ink->midX() : laid.width() / 2);
    }
    const double y = box.midY() - (ink ? ink->midY() : 0);
    // The typographic width must leave 3 pt free, and the ink must keep 0.25 pt from the sides and
    // 0.1 pt from top and bottom. A line without ink is judged by its width alone.
    const bool fits = laid.width() <= box.width - 3 &&
                      (!ink || (ink->height <= box.height - 0.2 && x + ink->minX() >= box.minX() + 0.25 &&
                                x + ink->maxX() <= box.maxX() - 0.25 && y + ink->minY() >= box.minY() + 0.1 &&
                                y + ink->maxY() <= box.maxY() - 0.1));
    if (fits) {
      const platform::SavedGraphicsState saved(context);
      context.drawTextLine(laid, {x, y});
      return;
    }
    // The last attempt is made at exactly the minimum: from 8.13 with a minimum of 8.1 the next
    // size is 8.1, not 7.88. The 0.001 tolerance avoids repeating practically the same size. A
    // size that starts at or below the minimum gets one attempt.
    if (current > minimum + 0.001) {
      current = std::max(minimum, current - kShrinkStep);
      continue;
    }
    if (diagnostic) throw NativePDFError::cardTextOverflow(*diagnostic);
    throw NativePDFError::unreadableTableText();
  }
}

std::vector<SummaryNoteLine> summaryNoteLines(ReportFonts& fonts, std::string_view note, double width) {
  if (note.empty()) return {};
  if (note.size() > kMaxBlockTextBytes) throw NativePDFError::unreadableTableText();  // fits no card
  const Font face = fonts.font(kNoteSize, false);
  const auto measure = [&](const std::string& text) { return TextLine::layout(text, face, BaseDirection::natural); };
  const double available = width - 3;

  std::vector<std::string> texts;
  std::string current;
  // Greedy wrapping: a word joins the current line while the joined text still fits. Splitting
  // drops runs of white space, so words end up one space apart, and a note of only white space
  // yields no lines.
  for (const std::string& word : words(withSpacesForLineFeeds(note))) {
    const std::string candidate = current.empty() ? word : current + " " + word;
    // The first word of a line is taken without measuring, since it has to start a line anyway;
    // the second pass catches one that is too wide.
    if (!current.empty() && noteLineWidth(measure(candidate)) > available) {
      // current is moved from here and must be assigned again before it is read, which the next
      // line does.
      texts.push_back(std::move(current));
      current = word;
    } else {
      current = candidate;
    }
  }
  if (!current.empty()) texts.push_back(std::move(current));

  std::vector<SummaryNoteLine> lines;
  for (std::string& text : texts) {
    const TextLine line = measure(text);
    if (noteLineWidth(line) > available) throw NativePDFError::unreadableTableText();
    const double inkHeight = line.inkBox() ? line.inkBox()->height : 0;
    // The extra 0.4 pt covers the 0.2 pt that summaryText wants free around the ink: ink 9 pt tall
    // gets a 9.4 pt line, which admits up to 9.2 pt.
    lines.push_back({std::move(text), std::max(8.5, inkHeight + 0.4)});
  }
  return lines;
}

void summaryNote(DrawingContext& context, ReportFonts& fonts, std::string_view note, const Rect& box) {
  if (note.empty()) return;
  const std::vector<SummaryNoteLine> lines = summaryNoteLines(fonts, note, box.width);
  double total = 0;
  for (const SummaryNoteLine& line : lines) total += line.height;
  // A note of only white space has a total of 0 but still needs a box at least 0.2 pt high, unlike
  // an empty note.
  if (total > box.height - 0.2) throw NativePDFError::unreadableTableText();
  // y grows upwards, so drawing starts half the block above the middle and steps down. Two 8.5 pt
  // lines start 8.5 pt above it.
  double top = box.midY() + total / 2;
  for (const SummaryNoteLine& line : lines) {
    // Size and minimum are equal, so a line is drawn at the size it was wrapped at or fails;
    // shrinking would not match the measured lines.
    summaryText(context, fonts, line.text, {box.x, top - line.height, box.width, line.height}, kNoteSize, kNoteSize,
                false, cardMuted);
    top -= line.height;
  }
}

// Draws card after card: frame, icon panel, then texts. A text that does not fit throws after its
// own frame and the cards before it have been drawn.
double drawBadges(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> badges, double x,
                  double width, double top, double height, bool /*identity: not read*/) {
  if (badges.empty()) return top;
  const double count = static_cast<double>(badges.size());
  // Three cards in a width of 300 share 300 - 12, so they are 96 wide and start at x + 204, x +
  // 102 and x. The early return above keeps count from being zero here.
  const double cardWidth = (width - kCardGap * (count - 1)) / count;
  for (std::size_t i = 0; i < badges.size(); ++i) {
    const ReportBadge& badge = badges[i];
    // The first card stands at the right edge: the row reads right to left.
    const double left = x + (count - static_cast<double>(i) - 1) * (cardWidth + kCardGap);
    const Rect card{left, top - height, cardWidth, height};
    rounded(context, card, kCardRadius, toneFill(badge.tone), toneStroke(badge.tone));
    {
      // The clip makes the panel follow the card's rounded corners. It must end with this block,
      // before the texts are drawn.
      const platform::SavedGraphicsState saved(context);
      context.addRoundedRect(card, kCardRadius);
      context.clip();
      const std::string key = badge.icon.empty() ? summaryIconKey(badge.title) : badge.icon;
      drawInsetIcon(context, {card.maxX() - kIconPanelWidth, card.minY(), kIconPanelWidth, height}, key, badge.tone);
    }

    const double columnX = left + kTextInset;
    const double columnWidth = cardWidth - kTextColumnLoss;
    double noteHeight = 0;
    if (!badge.note.empty()) {
      double sum = 0;
      for (const SummaryNoteLine& line : summaryNoteLines(fonts, badge.note, columnWidth)) sum += line.height;
      // The 0.4 pt exceeds the 0.2 pt that summaryNote wants free. A single 8.5 pt line gives 8.9
      // and is raised to 11.
      noteHeight = std::max(11.0, sum + 0.4);
    }
    // The 3 pt are two gaps of 1.5 pt, above the value and above the note. Without a note only the
    // first remains, so the content is 25.5 pt; with an 11 pt note it is 38 pt.
    const double noteBlock = noteHeight > 0 ? noteHeight + 3 : 1.5;
    const double content = 2 * kTextRow + noteBlock;
    if (content > height - kContentReserve) throw NativePDFError::unreadableTableText();
    const double contentTop = card.midY() + content / 2;
    summaryText(context, fonts, badge.title, {columnX, contentTop - kTextRow, columnWidth, kTextRow}, 8, 8, false,
                cardInk);
    // The box spans 13.5 to 25.5 pt below contentTop, which leaves 1.5 pt under the title row.
    summaryText(context, fonts, badge.value, {columnX, contentTop - 25.5, columnWidth, kTextRow}, 8, 8, true, cardInk);
    // The note box ends at the bottom of the content, so its top lies 27 pt below contentTop, 1.5
    // pt under the value. An empty note returns at once.
    summaryNote(context, fonts, badge.note, {columnX, contentTop - content, columnWidth, noteHeight});
  }
  return top - height;
}

Color insetPanelShade(const Color& color, double factor, double whiteAmount) {
  if (color.grey) return color;
  const auto shade = [&](double component) { return std::clamp(factor * component + whiteAmount, 0.0, 1.0); };
  return Color::sRGB(shade(color.red), shade(color.green), shade(color.blue));
}

void drawInsetIcon(DrawingContext& context, const Rect& panel, std::string_view key, std::string_view category,
                   bool alignRight) {
  const Color ground = toneStroke(category);
  const platform::SavedGraphicsState saved(context);
  context.clipToRect(panel);
  context.fillRect(panel, ground.rgba());

  // A 1.25 pt inner shadow along the top and right edges: twelve bands, the outermost the darkest.
  constexpr int kBands = 12;
  // The added 0.01 pt makes neighbouring bands overlap, so no hairline of the ground shows between
  // them.
  const double thickness = 1.25 / kBands + 0.01;
  for (int i = 0; i < kBands; ++i) {
    const double offset = 1.25 * i / kBands;
    // The factor rises from 0.945 at the outer edge to about 0.995 in the innermost band, so the
    // shadow fades into the ground.
    const Color band = insetPanelShade(ground, 1 - 0.055 * (1 - static_cast<double>(i) / kBands));
    context.fillRect({panel.minX(), panel.maxY() - offset - thickness, panel.width, thickness}, band.rgba());
    context.fillRect({panel.maxX() - offset - thickness, panel.minY(), thickness, panel.height}, band.rgba());
  }

  context.moveTo({panel.minX() + 0.3, panel.minY() + 0.3});
  context.lineTo({panel.maxX(), panel.minY() + 0.3});
  // Factor 0.88 plus 0.12 moves a component 12% of the way to 1, which gives a light line along
  // the bottom edge.
  context.stroke(insetPanelShade(ground, 0.88, 0.12).rgba(), 0.25);
  context.moveTo({panel.minX(), panel.minY()});
  context.lineTo({panel.minX(), panel.maxY()});
  // The line is centred on the left edge, so the clip leaves only its inner 0.15 pt visible.
  context.stroke(tone(category).rgba(), 0.3);

  // The icon is 14 pt unless the panel is under 20 pt in either direction; then it shrinks to keep
  // 3 pt on both sides.
  const double side = std::min({14.0, panel.width - 6, panel.height - 6});
  const double centreX = alignRight ? panel.maxX() - 26 : panel.midX();
  const double centreY = panel.midY();
  drawSummaryIcon(context, key, {centreX - side / 2, centreY - side / 2, side, side}, tone(category));
}

}  // namespace quorvel::report::NativeReportPDF
