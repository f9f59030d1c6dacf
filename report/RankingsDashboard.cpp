// The rankings dashboard: up to four ranking panels (or one row of graph cards), and the column widths of a
// panel's table. Page drawing space: points, y up. A panel's table columns are listed left to right as drawn:
// 0 ratio, 1 quantity, 2 workdays, 3 job, 4 name, 5 row number (the reverse of the Arabic reading order).

#include "report/RankingsDashboard.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "report/RenderObserver.h"
#include "platform/TextLine.h"
#include "platform/UnicodeText.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"
#include "report/SummaryIcons.h"
#include "report/TextBounds.h"

namespace quorvel::report::NativeReportPDF {

namespace {

// Identity widths, points.
constexpr double kRatioWidth = 38;
// A floor, not a fixed width: the column grows when a quantity needs more, at the cost of the name
// and job columns.
constexpr double kLeastQuantityWidth = 46;
constexpr double kLeastPeriodWidth = 38;
constexpr double kNumberWidth = 20;
// Spare room widens the name column only up to this width, but a name that needs more still gets
// it.
constexpr double kNameSoftLimit = 130;
// Panel::cell takes 4 of these points for its side insets, which leaves 3.5 to spare around the
// measured text. A larger inset there needs a larger allowance here.
constexpr double kTextAllowance = 7.5;
constexpr double kPeriodSize = 6;
constexpr double kQuantitySize = 7.25;
constexpr double kCaptionSize = 6.25;  // column captions, medium face, never smaller
constexpr std::string_view kWidthsField = "المفاضلة: مساحة الاسم والمسمى";

// Dashboard geometry, points.
constexpr std::size_t kMaxGroups = 4;
constexpr double kGutter = 9;
constexpr double kLowestPanelBottom = 99;
constexpr double kTallestPanel = 173;
// With the gutter of 9 and the lowest bottom of 99, two panels of 170 need a top of at least 448;
// from 454 upwards they reach the full 173.
constexpr double kLeastPanel = 170;
constexpr double kHeaderBand = 28;
constexpr double kColumnStrip = 18;
constexpr double kLegendStrip = 12;
constexpr double kTableInset = 8;
constexpr double kGraphRowHeight = 50;

// Text sizes of the name and job columns. One pair serves all panels of a page, both for measuring
// the columns and for drawing the rows.
struct SizePair {
  double name;
  double job;
};
constexpr SizePair kFirstSizes{7.25, 6.5};
constexpr SizePair kSmallerSizes{6.5, 6};

constexpr std::string_view kEmptyCaption = "نتيجة المفاضلة";
constexpr std::string_view kQualified = "مستوفية";
// Column captions left to right; the quantity caption (column 1) comes from the tone.
constexpr std::array<std::string_view, 6> kCaptions = {"النسبة", "", "أيام العمل", "المسمى", "الاسم", "م"};

// The tone's row of the vocabulary; exact, case-sensitive tone names.
struct ToneWords {
  std::string_view icon;
  std::string_view quantityCaption;
  std::string_view unit;  // under the quantity caption; none in a green panel
  std::string_view legend;
  std::string_view emptyState;
};

// The views point at string literals, so they stay valid after the return. A tone that matches
// none of the names, "Purple" included, gets the last row: the wording of purple with days as its
// unit.
ToneWords toneWords(std::string_view tone) {
  constexpr std::string_view kShareLegend = "النسبة: من الإجمالي • الشريط: مقارنة بالأعلى";
  constexpr std::string_view kNoCases = "لا توجد حالات مسجلة";
  if (tone == "green")
    return {"calendar-check", "الحالة", "", "المعيار: شروط الانضباط المعتمدة", "لا توجد نتائج مستوفية"};
  if (tone == "gold") return {"person-clock", "استئذان", "يوم", kShareLegend, kNoCases};
  if (tone == "red") return {"calendar", "الغياب", "يوم", kShareLegend, kNoCases};
  if (tone == "purple") return {"clock", "التأخير", "س / د", kShareLegend, kNoCases};
  return {"clock", "التأخير", "يوم", kShareLegend, kNoCases};
}

// The width a text needs in its column: its line in the card font (the larger of advance and ink) + 7.5.
double required(ReportFonts& fonts, const std::string& text, double size, bool medium = false) {
  // Wider than any column could be: no layout needed to know the widths check fails.
  if (text.size() > kMaxLineTextBytes) return std::numeric_limits<double>::infinity();
  // Line breaks are measured as spaces, so the result is the width of the whole text on one line.
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  const platform::TextLine laid =
      platform::TextLine::layout(line, fonts.cardFont(size, medium), platform::BaseDirection::natural);
  // Ink can reach beyond the advance, and text without ink has no ink box; the larger value covers
  // both.
  return std::max(laid.width(), laid.inkBox() ? laid.inkBox()->width : 0.0) + kTextAllowance;
}

// One panel's frame of reference: its rectangle, row height and column edges e0 … e6.
struct Panel {
  Rect rect;
  double rowHeight = 0;
  // Seven edges bound the six columns: column c lies between edges[c] and edges[c + 1], rising
  // from left to right.
  std::array<double, 7> edges{};
  // Borrowed from the page's groups, which must outlive the panel. It has to be set before
  // drawing, as the functions below dereference it unchecked.
  const ReportGroup* group = nullptr;
  std::size_t number = 0;  // the group's place in the page's groups, from 1

  double width(std::size_t column) const { return edges[column + 1] - edges[column]; }
  // Rows count from 0 downwards from the column strip; row + 1 is used because the result is the
  // row's lower edge.
  double rowBottom(std::size_t row) const {
    return rect.maxY() - kHeaderBand - kColumnStrip - static_cast<double>(row + 1) * rowHeight;
  }
  // The insets keep text off the column and row lines: 2 points at each side, 0.6 above and below.
  Rect cell(std::size_t column, std::size_t row) const {
    return {edges[column] + 2, rowBottom(row) + 0.6, width(column) - 4, rowHeight - 1.2};
  }
  // Says where a cell is, with panel and row counted from 1. drawRow adds the column's name and
  // hands it to summaryText with the cell's text.
  std::string rowPrefix(std::size_t row) const {
    return "المفاضلة " + std::to_string(number) + "، صف " + std::to_string(row + 1);
  }
};

void drawFrame(DrawingContext& context, ReportFonts& fonts, const Panel& p, const ToneWords& words) {
  const std::string& toneName = p.group->tone();
  const Rect& P = p.rect;
  rounded(context, P, 5, toneFill(toneName), toneStroke(toneName));
  {
    // The header, column strip and legend strip have square corners, so they are clipped to the
    // panel's rounded outline. The block ends the saved state, and the clip with it, before the
    // texts and lines are drawn.
    const platform::SavedGraphicsState saved(context);
    context.addRoundedRect(P, 5);
    context.clip();
    drawInsetIcon(context, {P.minX(), P.maxY() - kHeaderBand, P.width, kHeaderBand}, words.icon, toneName, true);
    context.fillRect({P.minX(), P.maxY() - kHeaderBand - kColumnStrip, P.width, kColumnStrip},
                     insetPanelShade(toneStroke(toneName), 0.5, 0.5).rgba());
    context.fillRect({P.minX(), P.minY(), P.width, kLegendStrip}, toneFill(toneName).rgba());
  }
  const Color accent = tone(toneName);
  const ReportGroup& g = *p.group;
  const double W = P.width;
  // The title and detail start at 94 and leave 58 points free at the right end of the header (94 +
  // 58 = 152). The total's box on the left ends at 84, 10 points short of them.
  summaryText(context, fonts, g.title(), {P.minX() + 94, P.maxY() - 14, W - 152, 12}, 8, 8, true, accent);
  summaryText(context, fonts, g.detail(), {P.minX() + 94, P.maxY() - 26, W - 152, 10}, 6.5, 6, false, cardMuted);
  summaryText(context, fonts, g.total(), {P.minX() + 10, P.maxY() - 15, 74, 12}, 8, 8, true, accent);
  summaryText(context, fonts, g.totalLabel(), {P.minX() + 10, P.maxY() - 24.5, 74, 9}, 6.25, 5.75, false, cardMuted);
  summaryText(context, fonts, words.legend, {P.minX() + 8, P.minY() + 0.5, W - 16, 11}, 6, 6, false, cardMuted);

  const double stripBottom = P.maxY() - kHeaderBand - kColumnStrip;
  context.moveTo({P.minX(), stripBottom});
  context.lineTo({P.maxX(), stripBottom});
  context.moveTo({P.minX(), P.minY() + kLegendStrip});
  context.lineTo({P.maxX(), P.minY() + kLegendStrip});
  // Both lines were added to one path, so one stroke draws the strip's lower line and the legend's
  // upper line alike.
  context.stroke(toneStroke(toneName).rgba(), 0.3);
}

void drawEmptyState(DrawingContext& context, ReportFonts& fonts, const Panel& p, const ToneWords& words) {
  const Rect& P = p.rect;
  const Color accent = tone(p.group->tone());
  // The middle of the space between column strip and legend. In a panel 173 high that is (127 +
  // 12) / 2 = 69.5 above its bottom, with the icon tile above it and the two messages from there
  // down.
  const double m = ((P.maxY() - kHeaderBand - kColumnStrip) + (P.minY() + kLegendStrip)) / 2;
  summaryText(context, fonts, kEmptyCaption, {P.minX() + 8, P.maxY() - 45, P.width - 16, 16}, 6.25, 6.25, true, accent);
  rounded(context, {P.midX() - 17, m + 7, 34, 30}, 7, toneStroke(p.group->tone()));
  drawSummaryIcon(context, "clipboard", {P.midX() - 10, m + 12, 20, 20}, accent);
  summaryText(context, fonts, words.emptyState, {P.minX() + 12, m - 12, P.width - 24, 13}, 8, 8, true, accent);
  summaryText(context, fonts, p.group->emptyMessage(), {P.minX() + 12, m - 26, P.width - 24, 11}, 6.5, 6, false,
              cardMuted);
}

void drawColumnCaptions(DrawingContext& context, ReportFonts& fonts, const Panel& p, const ToneWords& words) {
  const bool green = p.group->tone() == "green";
  const Color accent = tone(p.group->tone());
  for (std::size_t c = 0; c < kCaptions.size(); ++c) {
    // A green panel has no ratio caption: columns 0 and 1 act as one there, and the quantity
    // caption takes the width of both.
    if (green && c == 0) continue;
    const double edge = p.edges[c == 1 && green ? 0 : c];
    const double width = c == 1 && green ? p.width(0) + p.width(1) : p.width(c);
    // The box is 17.6 high within the 18-point strip, 0.2 clear of its upper and lower edge.
    const Rect K{edge + 2, p.rect.maxY() - 45.8, width - 4, 17.6};
    const std::string_view caption = c == 1 ? words.quantityCaption : kCaptions[c];
    // Ratio and quantity carry a second line, so the box is halved: caption in the upper half, "%"
    // or the unit in the lower. The other captions use its full height.
    if (!green && c <= 1) {
      summaryText(context, fonts, caption, {K.minX(), K.midY(), K.width, 8.5}, kCaptionSize, kCaptionSize, true,
                  accent);
      summaryText(context, fonts, c == 0 ? std::string_view("%") : words.unit, {K.minX(), K.minY(), K.width, 8.5}, 5.75,
                  5.75, false, cardMuted);
    } else {
      summaryText(context, fonts, caption, K, kCaptionSize, kCaptionSize, true, accent);
    }
  }
}

// The percent text over its small bar, centred in the ratio cell.
void drawPercentBlock(DrawingContext& context, ReportFonts& fonts, const Panel& p, const ReportBar& bar, double y) {
  const Color accent = tone(p.group->tone());
  // Only the height counts here; a text longer than any line is measured by the part a page can show.
  const std::string_view percent(bar.percent());
  const platform::TextLine laid =
      platform::TextLine::layout(percent.substr(0, platform::graphemePrefixWithinBytes(percent, kMaxLineTextBytes)),
                                 fonts.cardFont(6.25, false), platform::BaseDirection::natural);
  // Text without ink is counted as high as its font size, so the bar keeps its usual place.
  const double h = laid.inkBox() ? laid.inkBox()->height : 6.25;
  // The 3 points hold the 1.8-point bar and the gap above it. A block taller than the row less its
  // insets would run into the neighbouring rows, so the page fails instead.
  if (h + 3 > p.rowHeight - 1.2) throw NativePDFError::unreadableTableText();
  const double b = y + (p.rowHeight - (h + 3)) / 2;
  const double e0 = p.edges[0];
  const double w0 = p.width(0);
  summaryText(context, fonts, bar.percent(), {e0 + 2, b + 2.8, w0 - 4, h + 0.4}, 6.25, 6.25, false, cardMuted);
  rounded(context, {e0 + 5, b, w0 - 10, 1.8}, 0.9, toneStroke(p.group->tone()));
  // A ratio of zero, below zero or NaN leaves just the pale track. Above 100 the bar stops at the
  // track's end. In the 38-point column the track is 28 wide, so a ratio of 25 fills 7 points.
  if (bar.ratio() > 0) {
    rounded(context, {e0 + 5, b, (w0 - 10) * std::clamp(bar.ratio(), 0.0, 100.0) / 100, 1.8}, 0.9, accent);
  }
}

void drawRow(DrawingContext& context, ReportFonts& fonts, const Panel& p, std::size_t j, SizePair sizes) {
  const ReportBar& bar = p.group->bars()[j];
  const std::string& toneName = p.group->tone();
  const Color accent = tone(toneName);
  const double y = p.rowBottom(j);
  const double R = p.rowHeight;
  // The first row needs no line above it, since drawFrame has already drawn the lower edge of the
  // column strip there.
  if (j >= 1) {
    context.moveTo({p.edges[0], y + R});
    context.lineTo({p.edges[6], y + R});
    context.stroke(toneStroke(toneName).rgba(), 0.25);
  }
  const Rect badge{p.edges[5] + 2, y + (R - 11) / 2, 16, 11};
  rounded(context, badge, 3, toneStroke(toneName));
  summaryText(context, fonts, std::to_string(j + 1), badge, 7.25, 7, true, accent);

  const std::string prefix = p.rowPrefix(j);
  // The size is passed twice, as first and as least size, so the text has no room to shrink. It
  // must be the size the column was measured with, or the text may no longer fit.
  summaryText(context, fonts, bar.name(), p.cell(4, j), sizes.name, sizes.name, false, cardInk, prefix + "، الاسم");
  summaryText(context, fonts, bar.job(), p.cell(3, j), sizes.job, sizes.job, false, cardMuted, prefix + "، المسمى");
  summaryText(context, fonts, bar.period(), p.cell(2, j), 6, 6, false, cardMuted, prefix + "، أيام العمل");
  // The bar's own flag decides here, not the tone. A qualified row writes one word across columns
  // 0 and 1 and returns before quantity and percent, which is why rankingIdentityWidths leaves its
  // quantity unmeasured.
  if (bar.qualified()) {
    summaryText(context, fonts, kQualified, {p.edges[0] + 2, y + 0.6, p.width(0) + p.width(1) - 4, R - 1.2}, 7.25, 7,
                true, accent);
    return;
  }
  summaryText(context, fonts, bar.quantity(), p.cell(1, j), 7.25, 7.25, true, accent, prefix + "، القيمة");
  drawPercentBlock(context, fonts, p, bar, y);
}

// The vertical column lines from the top of the column strip to the last row, and a line under the last
// row unless the table is full (then the legend strip's line closes it).
void drawGrid(DrawingContext& context, const Panel& p) {
  const std::size_t n = p.group->bars().size();
  const bool green = p.group->tone() == "green";
  // The lower edge of the last row. With the table full this equals the top of the legend strip,
  // because the row height is the free space divided by kMaxBars.
  const double yb = p.rect.maxY() - kHeaderBand - kColumnStrip - static_cast<double>(n) * p.rowHeight;
  if (n < ReportGroup::kMaxBars) {
    context.moveTo({p.rect.minX(), yb});
    context.lineTo({p.rect.maxX(), yb});
  }
  // Only the five inner edges get a line. In a green panel the one between ratio and quantity is
  // left out, as the caption spans both.
  for (std::size_t c = 1; c <= 5; ++c) {
    if (c == 1 && green) continue;
    context.moveTo({p.edges[c], p.rect.maxY() - kHeaderBand});
    context.lineTo({p.edges[c], yb});
  }
  context.stroke(toneStroke(p.group->tone()).rgba(), 0.3);
}

// Returns the number of table rows drawn.
std::size_t drawPanel(DrawingContext& context, ReportFonts& fonts, const Panel& p, SizePair sizes) {
  const ToneWords words = toneWords(p.group->tone());
  // The frame fills the panel's background, so it has to come before everything else. A panel
  // without bars then shows its empty state in place of captions, rows and grid, and counts as 0
  // rows.
  drawFrame(context, fonts, p, words);
  if (p.group->bars().empty()) {
    drawEmptyState(context, fonts, p, words);
    return 0;
  }
  drawColumnCaptions(context, fonts, p, words);
  for (std::size_t j = 0; j < p.group->bars().size(); ++j) drawRow(context, fonts, p, j, sizes);
  drawGrid(context, p);
  return p.group->bars().size();
}

// The result has one entry per group in the same order, which drawDashboard relies on when it
// indexes both with k. The first group that does not fit throws, and the widths found so far are
// dropped.
std::vector<std::vector<double>> widthsOfAll(ReportFonts& fonts, const std::vector<ReportGroup>& groups,
                                             double tableWidth, SizePair sizes) {
  std::vector<std::vector<double>> all;
  for (const ReportGroup& group : groups) {
    all.push_back(rankingIdentityWidths(fonts, group.bars(), tableWidth, sizes.name, sizes.job));
  }
  return all;
}

}  // namespace

// Ratio and row number have fixed widths, period and quantity take what their longest text needs,
// and name and job share the rest. The six widths add up to the given width. Throws when name and
// job cannot both have what they need, so no column is narrower than its measured text.
std::vector<double> rankingIdentityWidths(ReportFonts& fonts, std::span<const ReportBar> bars, double width,
                                          double nameSize, double jobSize) {
  // A table with rows also shows its captions, which do not shrink below their size either: the name and
  // job columns need at least the width of their captions.
  const bool captioned = !bars.empty();
  double nameNeed = captioned ? required(fonts, std::string(kCaptions[4]), kCaptionSize, true) : 0;
  double jobNeed = captioned ? required(fonts, std::string(kCaptions[3]), kCaptionSize, true) : 0;
  double periodNeed = kLeastPeriodWidth, quantityNeed = kLeastQuantityWidth;
  for (const ReportBar& bar : bars) {
    nameNeed = std::max(nameNeed, required(fonts, bar.name(), nameSize));
    jobNeed = std::max(jobNeed, required(fonts, bar.job(), jobSize));
    periodNeed = std::max(periodNeed, required(fonts, bar.period(), kPeriodSize));
    // A qualified bar shows no quantity, so its text must not widen the column.
    if (!bar.qualified()) quantityNeed = std::max(quantityNeed, required(fonts, bar.quantity(), kQuantitySize, true));
  }
  const double remaining = width - kRatioWidth - quantityNeed - periodNeed - kNumberWidth;
  // Written as a negation so that NaN fails too. The infinite width of an overlong text also ends
  // here, whichever column it came from.
  if (!(remaining >= nameNeed + jobNeed)) throw NativePDFError::cardTextOverflow(std::string(kWidthsField));
  // Spare room goes to the name first, the job gets what is left. With width 257.14 and the least
  // period and quantity widths, 115.14 remain; needs of 60 and 40 then give a name of 75.14 and a
  // job of 40.
  const double nameWidth = std::max(nameNeed, std::min(kNameSoftLimit, remaining - jobNeed));
  return {kRatioWidth, quantityNeed, periodNeed, remaining - nameWidth, nameWidth, kNumberWidth};
}

void drawDashboard(DrawingContext& context, ReportFonts& fonts, const ReportPage& page, double width, double top,
                   double margin) {
  const double C = width - 2 * margin;
  const auto& groups = page.groups();
  // Graph cards appear only on a page without groups; when a page has both, the graphs are not
  // drawn here.
  if (!page.graphs().empty() && groups.empty()) {
    drawBadges(context, fonts, page.graphs(), margin, C, top, kGraphRowHeight);
    return;
  }
  if (groups.size() > kMaxGroups) throw NativePDFError::invalidDocument();
  if (groups.empty()) return;

  const double W = (C - kGutter) / 2;
  // Two rows of panels and one gutter must fit above y 99, even when the groups fill a single row.
  // A top of 448 gives 170, the least accepted; 440 gives 166 and throws.
  const double H = std::min(kTallestPanel, (top - kLowestPanelBottom - kGutter) / 2);
  if (!(H >= kLeastPanel)) throw NativePDFError::invalidDocument();
  // Divided by the most bars a group may have, not by its own count, so rows line up across panels
  // and a short table leaves room at its foot.
  const double R = (H - kHeaderBand - kColumnStrip - kLegendStrip) / ReportGroup::kMaxBars;

  SizePair sizes = kFirstSizes;
  std::vector<std::vector<double>> widths;
  // All columns are measured before the first panel is drawn, so a text that is too wide fails
  // before any panel is on the page. One group that does not fit moves every panel to the smaller
  // sizes, which keeps them alike; a second failure goes to the caller.
  try {
    widths = widthsOfAll(fonts, groups, W - 2 * kTableInset, sizes);
  } catch (const NativePDFError&) {
    sizes = kSmallerSizes;
    widths = widthsOfAll(fonts, groups, W - 2 * kTableInset, sizes);
  }

  std::size_t rows = 0;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const double r = static_cast<double>(k / 2);
    Panel panel;
    // Even k goes to the right column and odd k to the left, as the page reads from the right.
    // With four groups, k = 2 is the lower right panel, its bottom at top - 2H - 9.
    panel.rect = {k % 2 == 0 ? margin + W + kGutter : margin, top - (r + 1) * H - r * kGutter, W, H};
    panel.rowHeight = R;
    panel.group = &groups[k];
    panel.number = k + 1;
    panel.edges[0] = panel.rect.minX() + kTableInset;
    // The widths were worked out for W less both insets, so the last edge lands 8 points inside
    // the panel's right side.
    for (std::size_t c = 0; c < 6; ++c) panel.edges[c + 1] = panel.edges[c] + widths[k][c];
    rows += drawPanel(context, fonts, panel, sizes);
  }

  // Sent once all panels are drawn. A page that throws, shows graph cards or has no groups leaves
  // the function earlier and reports none of these lines.
  reportRenderLine(RenderLine::selfTestStatus, "EDITORIAL_RANKINGS_ROWS_OK rows=" + std::to_string(rows));
  reportRenderLine(RenderLine::selfTestStatus, "RANKING_LIST_HEADER_OK");
  reportRenderLine(RenderLine::selfTestStatus, "RANKING_COLUMNS_HEADER_OK");
}

}  // namespace quorvel::report::NativeReportPDF
