// The analytics body: card row, chart panel with legend, rings or lines, totals line, companion table.
// Page drawing space: points, y up; m is the margin, cw the content width between the margins.

#include "report/AnalyticsChart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"
#include "report/TableDrawing.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr std::size_t kMaxCompanionRows = 6;
constexpr double kTableLowestBottom = 100;  // the companion table must end above this y
constexpr double kTableFloor = 101;
constexpr double kLeastPanelHeight = 125;
constexpr double kLeastPlotHeight = 70;
constexpr double kRingLineWidth = 8;
constexpr double kPointDiameter = 8;
// The names under the plot end this far inside the panel's edge, clear of its 0.65-pt frame line.
constexpr double kLabelFrameGap = 2;
// A name is never set smaller than this, the smallest size of a name in the rankings' panels; one that does
// not fit its place at this size is shortened from its end ("…"), as the tables shorten names, so that it
// still reads as the person's own.
constexpr double kLeastNameSize = 6.5;
// The count axis of the line view has at most this many steps: on the lowest plot (70 pt) its labels then
// stand more than 11 pt apart, the height of their 7-point text, and on a landscape page over 20 pt.
constexpr double kMostCountSteps = 6;

struct Series {
  std::string_view label;
  Color color;
  double (ReportAnalyticBar::*field)() const;
};

const std::array<Series, 3> kSeries = {Series{"الحضور", green, &ReportAnalyticBar::present},
                                       Series{"الغياب", red, &ReportAnalyticBar::absent},
                                       Series{"الاستئذان الشخصي", gold, &ReportAnalyticBar::permission}};

constexpr std::string_view kMissingValue = "—";
constexpr std::string_view kNotAvailable = "غير متاح";

bool isRate(const ReportPage& page) { return page.analyticsUnit() == "rate"; }

// value(_:_:): the series field, or in the rate unit 100 × field ÷ workdays (0 without workdays).
double value(const ReportAnalyticBar& bar, std::size_t series, bool rate) {
  const double field = (bar.*kSeries[series].field)();
  if (!rate) return field;
  return bar.workdays() == 0 ? 0 : 100 * field / bar.workdays();
}

bool writable(double number) { return std::isfinite(number) && std::fabs(number) < kLargestWritableNumber; }

// The whole part of a writable number (cut toward zero) in decimal digits; the range check keeps the
// conversion defined.
std::string wholeDigits(double number) {
  if (!writable(number)) throw NativePDFError::invalidDocument();
  return std::to_string(static_cast<std::int64_t>(number));
}

std::string formatted(const char* format, double number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// Everything the chart derives from the page before it draws: the series values, the scale and the
// totals, with each number it will write checked first.
struct ChartFigures {
  bool rate = false;
  double scaleMaximum = 1;
  double totalWorkdays = 0;
  std::array<double, 3> sums{};
  // The texts written as numbers, all formed up front so that an unwritable one refuses the chart before
  // any drawing.
  std::array<std::string, 3> ringValues;  // one employee: the display text per series, or "—"
  // Two or more: the axis marks, bottom to top, each as its label and its height as a share of the plot.
  std::vector<std::string> axisLabels;
  std::vector<double> axisShares;
  std::array<std::string, 3> totals;

  explicit ChartFigures(const ReportPage& page);
};

double scaleMaximumOf(const ReportPage& page, bool rate) {
  if (rate) return 100;
  const auto& bars = page.analyticsBars();
  if (bars.size() == 1) return std::max(1.0, bars.front().workdays());
  double largest = 0;
  for (const ReportAnalyticBar& bar : bars) {
    if (!bar.available()) continue;
    for (std::size_t i = 0; i < kSeries.size(); ++i) largest = std::max(largest, value(bar, i, false));
  }
  if (largest < 1) largest = 1;
  return std::max(5.0, std::ceil(largest / 5) * 5);
}

// The step of a count axis: whole days, 1, 2 or 5 times a power of ten, the finest that reaches the scale
// maximum in at most kMostCountSteps steps. Days are counted whole, so a mark between two whole numbers
// would name a count no one can have.
double countStep(double scaleMaximum) {
  for (double power = 1;; power *= 10) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      if (std::ceil(scaleMaximum / (factor * power)) <= kMostCountSteps) return factor * power;
    }
  }
}

ChartFigures::ChartFigures(const ReportPage& page) : rate(isRate(page)), scaleMaximum(scaleMaximumOf(page, rate)) {
  const auto& bars = page.analyticsBars();
  for (const ReportAnalyticBar& bar : bars) {
    if (!bar.available()) continue;
    totalWorkdays += bar.workdays();
    for (std::size_t i = 0; i < kSeries.size(); ++i) sums[i] += (bar.*kSeries[i].field)();
  }
  if (bars.size() == 1) {
    for (std::size_t i = 0; i < kSeries.size(); ++i) {
      ringValues[i] = bars.front().available() ? analyticsDisplayValue(value(bars.front(), i, rate), rate)
                                               : std::string(kMissingValue);
    }
  } else if (rate) {
    // Percentages: the quarters of the scale.
    for (int k = 0; k <= 4; ++k) {
      axisLabels.push_back(analyticsDisplayValue(scaleMaximum * k * 0.25, rate));
      axisShares.push_back(k * 0.25);
    }
  } else {
    // Counts: whole steps up to a top that is a mark of its own, the scale maximum rounded up to the step.
    if (!writable(scaleMaximum)) throw NativePDFError::invalidDocument();
    const double step = countStep(scaleMaximum);
    const double steps = std::ceil(scaleMaximum / step);
    scaleMaximum = steps * step;
    for (double k = 0; k <= steps; ++k) {
      axisLabels.push_back(analyticsDisplayValue(k * step, rate));
      axisShares.push_back(k / steps);
    }
  }
  for (std::size_t i = 0; i < kSeries.size(); ++i) totals[i] = analyticsTotalsText(sums[i], totalWorkdays);
}

struct PanelGeometry {
  bool companion = false;
  double chartWidth = 0;
  Rect panel;
  double cellWidth = 0;
  // The plot area.
  double left = 0, right = 0, bottom = 0, height = 0;

  double legendCellX(std::size_t series) const {
    return panel.minX() + chartWidth - static_cast<double>(series + 1) * cellWidth;
  }
};

void drawLegend(DrawingContext& context, ReportFonts& fonts, const PanelGeometry& g) {
  for (std::size_t i = 0; i < kSeries.size(); ++i) {
    const double cellX = g.legendCellX(i);
    rounded(context, {cellX + g.cellWidth - 31, g.panel.maxY() - 27, 8, 8}, 2, kSeries[i].color);
    text(context, fonts, kSeries[i].label, {cellX + 4, g.panel.maxY() - 30, g.cellWidth - 37, 17}, 8.4, false, ink,
         TextAlignment::right);
  }
}

// One employee: a ring per series, attendance at the left, each filled counter-clockwise from its bottom
// by the share of the scale.
void drawRings(DrawingContext& context, ReportFonts& fonts, const PanelGeometry& g, const ReportAnalyticBar& bar,
               const ChartFigures& figures) {
  const double w3 = (g.right - g.left) / 3;
  const double r = std::min({w3 * 0.32, g.height * 0.31, 37.0});
  const double cy = g.bottom + g.height * 0.55;
  constexpr double kStart = -std::numbers::pi / 2;
  for (std::size_t i = 0; i < kSeries.size(); ++i) {
    const double cx = g.left + w3 * (static_cast<double>(i) + 0.5);
    context.addArc({cx, cy}, r, kStart, kStart + 2 * std::numbers::pi);
    context.stroke(border.rgba(), kRingLineWidth, platform::LineCap::round);
    const double fraction = std::clamp(value(bar, i, figures.rate) / figures.scaleMaximum, 0.0, 1.0);
    if (bar.available() && fraction > 0) {
      context.addArc({cx, cy}, r, kStart, 2 * std::numbers::pi * fraction + kStart);
      context.stroke(kSeries[i].color.rgba(), kRingLineWidth, platform::LineCap::round);
    }
    text(context, fonts, figures.ringValues[i], {cx - w3 * 0.47, cy - 11, w3 * 0.94, 22}, 13, true, ink);
    text(context, fonts, kSeries[i].label, {cx - w3 * 0.47, cy - r - 26, w3 * 0.94, 19}, 8.5, true, ink);
  }
  shortenedText(context, fonts, bar.name(), {g.left, g.bottom - 23, g.right - g.left, 18}, 9, kLeastNameSize);
}

// The left edge and width of an employee's labels: the employee's share of the plot centred on its point,
// cut where it would reach past the panel's frame. The first and the last point stand 20 and 42 pt inside
// the frame, closer than half a share of a wide plot; their names then keep to the part of the share inside
// the frame, shortened there as every name is.
std::pair<double, double> labelSpan(const PanelGeometry& g, double x, double share) {
  const double left = std::max(x - share / 2, g.panel.minX() + kLabelFrameGap);
  const double right = std::min(x + share / 2, g.panel.maxX() - kLabelFrameGap);
  return {left, right - left};
}

// Two or more employees: the first at the right edge of the plot, the last at its left edge; a line per
// series that breaks at every employee who is not available.
void drawLines(DrawingContext& context, ReportFonts& fonts, const PanelGeometry& g,
               const std::vector<ReportAnalyticBar>& bars, const ChartFigures& figures, double margin) {
  const double n = static_cast<double>(bars.size());
  const double pw = g.right - g.left;
  const auto xOf = [&](std::size_t j) { return g.right - pw * static_cast<double>(j) / std::max(1.0, n - 1); };

  const std::array<double, 2> dash = {2.5, 3.5};
  for (std::size_t k = 0; k < figures.axisLabels.size(); ++k) {
    const double gy = g.bottom + g.height * figures.axisShares[k];
    context.setDash(dash, 0);
    context.moveTo({g.left, gy});
    context.lineTo({g.right, gy});
    context.stroke(border.rgba(), 0.45);
    context.setDash({});
    text(context, fonts, figures.axisLabels[k], {margin + 3, gy - 5, 34, 12}, 7, false, muted);
  }

  const double lineWidth = bars.size() == 2 ? 3.5 : 2.4;
  for (std::size_t i = 0; i < kSeries.size(); ++i) {
    std::optional<platform::Point> previous;
    for (std::size_t j = 0; j < bars.size(); ++j) {
      if (!bars[j].available()) {
        previous.reset();
        continue;
      }
      const double fraction = std::clamp(value(bars[j], i, figures.rate) / figures.scaleMaximum, 0.0, 1.0);
      const platform::Point point{xOf(j), g.bottom + g.height * fraction};
      if (previous) {
        context.moveTo(*previous);
        context.lineTo(point);
        context.stroke(kSeries[i].color.rgba(), lineWidth, platform::LineCap::round);
      }
      context.addCircle(point, kPointDiameter / 2);
      context.fill(white.rgba());
      context.addCircle(point, kPointDiameter / 2);
      context.stroke(kSeries[i].color.rgba(), 2.2);
      previous = point;
    }
  }

  const double labelWidth = std::min(pw / std::max(1.0, n), 92.0);
  for (std::size_t j = 0; j < bars.size(); ++j) {
    const auto [x, w] = labelSpan(g, xOf(j), labelWidth);
    shortenedText(context, fonts, bars[j].name(), {x, g.bottom - 23, w, 19}, 7.4, kLeastNameSize);
    if (!bars[j].available()) text(context, fonts, kNotAvailable, {x, g.bottom + 10, w, 17}, 7, false, muted);
  }
}

}  // namespace

std::string analyticsDisplayValue(double number, bool rate) {
  if (!writable(number)) throw NativePDFError::invalidDocument();
  std::string shown = number != std::trunc(number) ? formatted("%.1f", number) : wholeDigits(number);
  if (rate) shown += "%";
  return shown;
}

std::string analyticsTotalsText(double sum, double workdays) {
  std::string percentage(kMissingValue);
  if (workdays > 0) {
    const double share = 100 * sum / workdays;
    if (!writable(share)) throw NativePDFError::invalidDocument();
    percentage = formatted("%.1f%%", share);
  }
  return wholeDigits(sum) + " ÷ " + wholeDigits(workdays) + " = " + percentage;
}

bool analyticsNumbersWritable(const ReportPage& page) {
  try {
    const ChartFigures figures(page);
    return true;
  } catch (const NativePDFError&) {
    return false;
  }
}

void drawAnalyticsChart(DrawingContext& context, ReportFonts& fonts, const ReportPage& page, double width, double top,
                        double margin) {
  const ChartFigures figures(page);
  const double m = margin;
  const double cw = width - 2 * m;

  PanelGeometry g;
  g.companion = !page.headers().empty() && !page.rows().empty() && page.rows().size() <= kMaxCompanionRows;
  g.chartWidth = g.companion ? cw * 0.46 : cw;
  const double panelBottom = g.companion ? 168 : 136;

  const double limit =
      drawBadges(context, fonts, page.badges(), m, cw, top, g.companion ? 54 : 61) - (g.companion ? 12 : 18);
  g.panel = {m, panelBottom, g.chartWidth, std::max(kLeastPanelHeight, limit - panelBottom)};
  rounded(context, g.panel, 9, white, border);
  g.cellWidth = g.chartWidth / 3;
  drawLegend(context, fonts, g);

  g.left = m + 42;
  g.right = m + g.chartWidth - 20;
  g.bottom = panelBottom + 47;
  g.height = std::max(kLeastPlotHeight, (g.panel.maxY() - 43) - g.bottom);
  if (page.analyticsBars().size() == 1) {
    drawRings(context, fonts, g, page.analyticsBars().front(), figures);
  } else {
    drawLines(context, fonts, g, page.analyticsBars(), figures, m);
  }

  for (std::size_t i = 0; i < kSeries.size(); ++i) {
    text(context, fonts, figures.totals[i], {g.legendCellX(i) + 5, panelBottom + 5, g.cellWidth - 10, 17}, 8.3, true,
         kSeries[i].color);
  }

  if (g.companion) {
    const double tableX = m + g.chartWidth + 12;
    const double bottom = drawTable(context, fonts, page.headers(), page.rows(), tableX, g.panel.maxY() - 2,
                                    cw - g.chartWidth - 12, kTableFloor);
    if (bottom < kTableLowestBottom) throw NativePDFError::invalidDocument();
  }
}

}  // namespace quorvel::report::NativeReportPDF
