// The identity band above a table body, the late-details panel below it and the approval images of the
// signature block.

#include "report/PageDecorations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportBadge.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"

namespace quorvel::report::NativeReportPDF {

namespace {

// Identity band.
constexpr double kBandHeight = 45;
constexpr double kBandRadius = 7;
constexpr Color kBandFill = Color::sRGB(0.141, 0.392, 0.455);
constexpr Color kBandOutline = Color::sRGB(0.095, 0.294, 0.344);
constexpr platform::Rgba kCellSeparator{0.67, 0.83, 0.85, 0.7};
constexpr Color kCellLabel = Color::sRGB(0.79, 0.93, 0.94);

// Late-details panel.
constexpr double kLateRowHeight = 15.5;
// Covers the 65 points of headings above the first row and the 10 points left under the last one.
constexpr double kPanelHeadHeight = 75;
constexpr double kPanelRadius = 7;
constexpr double kLeastPanelBottom = 92;

}  // namespace

double drawIdentityCard(DrawingContext& context, ReportFonts& fonts, std::span<const ReportBadge> identity, double x,
                        double width, double top) {
  if (identity.empty()) return top;
  const double bottom = top - kBandHeight;
  rounded(context, {x, bottom, width, kBandHeight}, kBandRadius, kBandFill, kBandOutline);
  const double n = static_cast<double>(identity.size());
  const double w = width / n;
  for (std::size_t i = 0; i < identity.size(); ++i) {
    // Index 0 gets the largest offset, so cells run from right to left. With x 20, width 555.28
    // and four entries, w is 138.82 and the first cell starts at 436.46, the last at 20.
    const double cellX = x + (n - static_cast<double>(i) - 1) * w;
    if (i > 0) {
      // Divides this cell from its right-hand neighbour.
      context.moveTo({cellX + w, bottom + 8});
      context.lineTo({cellX + w, top - 8});
      context.stroke(kCellSeparator, 0.75);
    }
    text(context, fonts, identity[i].title, {cellX + 5, top - 22, w - 10, 15}, 8.9, true, kCellLabel,
         TextAlignment::center, true);
    text(context, fonts, identity[i].value, {cellX + 5, bottom + 7, w - 10, 19}, 10.7, true, white,
         TextAlignment::center, true);
  }
  return bottom;
}

std::string lateTimeText(std::int64_t minutes) {
  return std::to_string(minutes / 60) + " ساعة و" + std::to_string(minutes % 60) + " دقيقة (" +
         std::to_string(minutes) + " د)";
}

void drawDailyLateDetails(DrawingContext& context, ReportFonts& fonts, std::span<const ReportLateEntry> entries,
                          double width, double top, double margin) {
  // Rounded up, so an odd last entry still gets a row: 3 entries give 2 rows and a height of 75 +
  // 31 = 106.
  const std::size_t rows = (entries.size() + 1) / 2;
  const double height = kPanelHeadHeight + static_cast<double>(rows) * kLateRowHeight;
  // Must stay ahead of the first drawing call, since a throw later would leave half a panel on the
  // page. A bottom of exactly 92 passes: 24 entries need 261 points and fit from top 353.
  if (top - height < kLeastPanelBottom) throw NativePDFError::invalidDocument();

  const Rect panel{margin, top - height, width - 2 * margin, height};
  rounded(context, panel, kPanelRadius, toneFill("purple"), toneStroke("purple"));
  text(context, fonts, "تفصيل التأخير حسب الموظفـ/ـة", {panel.x + 15, top - 33, panel.width - 30, 22}, 12, true,
       purple);
  text(context, fonts, "تُعرض حالات التأخير المسجلة فقط • مجموع دقائق التأخير وزمنه بالساعات والدقائق",
       {panel.x + 15, top - 53, panel.width - 30, 17}, 8, false, muted);

  const double columnWidth = (panel.width - 24) / 2;
  const double firstRowTop = top - 65;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t row = i / 2;
    const double cellX = i % 2 == 0 ? panel.x + 12 + columnWidth : panel.x + 12;
    // The cell's y is its bottom edge, hence row + 1: row 0 spans from firstRowTop down to 15.5
    // points below it.
    const double cellY = firstRowTop - static_cast<double>(row + 1) * kLateRowHeight;
    if (row % 2 == 1) rounded(context, {cellX, cellY, columnWidth, kLateRowHeight}, 2, white);
    // The name takes the right 55% of the column and the time the left 45%. The insets keep the
    // two boxes 4 points apart, so changing one share means changing the other.
    text(context, fonts, entries[i].name(), {cellX + columnWidth * 0.45, cellY + 0.5, columnWidth * 0.55 - 6, 14.5},
         9.2, false, ink, TextAlignment::right);
    text(context, fonts, lateTimeText(entries[i].minutes()), {cellX + 4, cellY + 0.5, columnWidth * 0.45 - 8, 14.5},
         7.5, true, purple);
  }
}

void drawApprovalImage(DrawingContext& context, const platform::RasterImage* image, double centerX, double baseY,
                       double maxWidth, double maxHeight) {
  // Also keeps the divisions below from dividing by zero.
  if (image == nullptr || image->width() == 0 || image->height() == 0) return;
  const double pixelWidth = image->width();
  const double pixelHeight = image->height();
  // The smaller ratio keeps the proportions and fits both sides: 400 × 100 pixels in a 91 × 43 box
  // gives min(0.2275, 0.43), so 91 × 22.75 points are drawn.
  const double scale = std::min(maxWidth / pixelWidth, maxHeight / pixelHeight);
  // An empty or inverted box would leave cairo with a singular matrix, an error that sticks to the page.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  const double drawnWidth = pixelWidth * scale;
  const double drawnHeight = pixelHeight * scale;
  // The namespace is spelled out because the parameter named image hides the function of the same
  // name.
  NativeReportPDF::image(*image, context,
                         {centerX - drawnWidth / 2, baseY + (maxHeight - drawnHeight) / 2, drawnWidth, drawnHeight});
}

}  // namespace quorvel::report::NativeReportPDF
