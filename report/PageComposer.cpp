// Page composition: the frame every report page shares, the choice of body, the signature block and the
// page number line. Coordinates are page points, origin at the lower-left corner, y up; W × H the page.

#include "report/PageComposer.h"

#include <algorithm>
#include <array>

#include "report/AnalyticsChart.h"
#include "report/Color.h"
#include "report/PageDecorations.h"
#include "report/RankingsDashboard.h"
#include "report/Report.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/TableBodyLayout.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr double kHeaderHeight = 76;
constexpr double kFooterHeight = 28;
constexpr double kAccentThickness = 1.6;
constexpr double kLogoHeight = 37;
constexpr double kLogoMaxWidth = 74;
constexpr double kSignatureShare = 0.39;  // of the page width, per signature column
constexpr double kSignatureInset = 16;    // from the page edge to a signature column
constexpr double kBodyTopOffset = 144;    // from the top of the page to the top of the body
constexpr double kBodyMargin = 20;        // left and right of the chart and the dashboard

constexpr std::string_view kEducationFallback = "إدارة التعليم";
constexpr std::string_view kSchoolFallback = "اسم المدرسة";
constexpr std::string_view kOfficerLabel = "مسؤولـ/ـة كورفل";
constexpr std::string_view kPrincipalLabel = "مدير/ة المدرسة";
constexpr std::string_view kBlankName = "________________";

// The faint end colour of the header divider.
constexpr platform::Rgba kDividerFaint{0.01, 0.53, 0.42, 0.05};

std::string_view orFallback(const std::string& text, std::string_view fallback) {
  return text.empty() ? fallback : std::string_view(text);
}

void drawAccentLines(DrawingContext& context, double W, double H) {
  const std::array<platform::GradientStop, 3> stops = {
      platform::GradientStop{0, green.rgba()}, {0.5, mint.rgba()}, {1, green.rgba()}};
  for (const Rect line : {Rect{0, H - 75.75, W, kAccentThickness}, Rect{0, 26.4, W, kAccentThickness}}) {
    const platform::SavedGraphicsState saved(context);
    context.clipToRect(line);
    context.paintLinearGradient(stops, {line.minX(), line.midY()}, {line.maxX(), line.midY()});
  }
}

void drawHeaderDivider(DrawingContext& context, double W, double H) {
  const Rect divider{W / 2 + 1, H - 58, 1.3, 38};
  const std::array<platform::GradientStop, 3> stops = {
      platform::GradientStop{0, kDividerFaint}, {0.5, ministryLetterColor.rgba()}, {1, kDividerFaint}};
  const platform::SavedGraphicsState saved(context);
  context.clipToRect(divider);
  context.paintLinearGradient(stops, {divider.midX(), divider.minY()}, {divider.midX(), divider.maxY()});
}

// Steps 1 to 7: background, bands, accent lines, logo, divider, header lines, title and subtitle.
void drawFrame(DrawingContext& context, ReportFonts& fonts, const platform::RasterImage& logo, const ReportPage& page,
               const Report& report, double W, double H) {
  context.fillRect({0, 0, W, H}, white.rgba());
  context.fillRect({0, H - kHeaderHeight, W, kHeaderHeight}, navy.rgba());
  context.fillRect({0, 0, W, kFooterHeight}, navy.rgba());
  drawAccentLines(context, W, H);

  const double aspect = logo.height() > 0 ? static_cast<double>(logo.width()) / logo.height() : 0;
  const double logoWidth = std::min(kLogoMaxWidth, kLogoHeight * aspect);
  image(logo, context, {W / 2 + 11, H - 57.5, logoWidth, kLogoHeight});
  drawHeaderDivider(context, W, H);

  text(context, fonts, orFallback(report.education(), kEducationFallback), {W / 2 - 184, H - 38, 175, 17}, 11.3, true,
       ministryLetterColor, TextAlignment::right);
  text(context, fonts, orFallback(report.school(), kSchoolFallback), {W / 2 - 184, H - 57, 175, 17}, 11.3, true, white,
       TextAlignment::right);
  text(context, fonts, report.title(), {25, H - 107, W - 50, 25}, 14, true, ink, TextAlignment::center);
  periodSubtitle(context, fonts, page.dailySubtitle().empty() ? report.subtitle() : page.dailySubtitle(),
                 {23, H - 129, W - 46, 19});
}

// An absent key draws nothing.
void drawApprovalPicture(DrawingContext& context, const ApprovalImages& approvals, std::string_view key, double centreX,
                         double baseY, double maxWidth, double maxHeight) {
  const auto found = approvals.find(key);
  drawApprovalImage(context, found == approvals.end() ? nullptr : &found->second, centreX, baseY, maxWidth, maxHeight);
}

// Step 9: officer's column on the right, principal's on the left, the stamp in the middle.
void drawSignatureBlock(DrawingContext& context, ReportFonts& fonts, const Report& report,
                        const ApprovalImages& approvals, double W) {
  const double B = kSignatureShare * W;
  const double signatureWidth = std::min(0.77 * B, 112.0);
  const double officerX = W - B - kSignatureInset;
  text(context, fonts, kOfficerLabel, {officerX, 76, B, 16}, 8.3, false, muted, TextAlignment::center);
  text(context, fonts, orFallback(report.attendanceOfficer(), kBlankName), {officerX, 58, B, 17}, 9.8, true, ink,
       TextAlignment::center);
  drawApprovalPicture(context, approvals, "attendance", W - B / 2 - kSignatureInset, 34, signatureWidth, 23);
  text(context, fonts, kPrincipalLabel, {kSignatureInset, 76, B, 16}, 8.3, false, muted, TextAlignment::center);
  text(context, fonts, orFallback(report.principal(), kBlankName), {kSignatureInset, 58, B, 17}, 9.8, true, ink,
       TextAlignment::center);
  drawApprovalPicture(context, approvals, "manager", B / 2 + kSignatureInset, 34, signatureWidth, 23);
  drawApprovalPicture(context, approvals, "stamp", W / 2, 33, 91, 43);
}

}  // namespace

void renderPage(DrawingContext& context, ReportFonts& fonts, const platform::RasterImage& logo, const ReportPage& page,
                const Report& report, PageSize size, std::int64_t pageNumber, std::int64_t total,
                const ApprovalImages& approvals) {
  const double W = size.width;
  const double H = size.height;
  drawFrame(context, fonts, logo, page, report, W, H);
  // Exactly one body per page: the analytics chart, else the rankings dashboard, else the table body.
  if (!page.analyticsBars().empty()) {
    drawAnalyticsChart(context, fonts, page, W, H - kBodyTopOffset, kBodyMargin);
  } else if (!page.groups().empty() || !page.graphs().empty()) {
    drawDashboard(context, fonts, page, W, H - kBodyTopOffset, kBodyMargin);
  } else {
    drawTableBody(context, fonts, page, report.kind(), W, H);
  }
  if (page.showSignatures()) drawSignatureBlock(context, fonts, report, approvals, W);
  text(context, fonts, std::to_string(pageNumber) + " من " + std::to_string(total), {24, 17, 115, 12.2}, 8.4, true,
       white, TextAlignment::left);
}

}  // namespace quorvel::report::NativeReportPDF
