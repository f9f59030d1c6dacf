/*
 * Draws the daily permission table on four pages of one PDF and then searches the finished file
 * for the texts it should contain. The pages cover stacked clock times, times in every row, long
 * wrapped cells and a selection of columns. Marker words at the end of long texts show that
 * wrapping kept the tail, and another marker, which is only measured, must be absent. Two status
 * lines report success, each after its own checks have passed.
 */
#include <string>
#include <vector>

#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/TableCellText.h"
#include "report/TableDrawing.h"
#include "selftest/ControlSupport.h"
#include "selftest/RendererControls.h"

namespace quorvel::selftest {

namespace fs = std::filesystem;
namespace pdf = report::NativeReportPDF;
using platform::Rect;
using platform::Stream;
using report::NativePDFError;
using Rows = std::vector<std::vector<std::string>>;

namespace {

constexpr double kWidth = 841.89;
constexpr double kHeight = 595.28;

const std::vector<std::string> kHeaders = {
    "م",        "اسم الموظفـ/ـة", "السجل المدني", "المسمى الوظيفي",     "الحضور",
    "الانصراف", "التأخير (س:د)",  "الاستئذان",    "الاستئذان من – إلى", "الحالة"};

// A clock interval as an isolated left-to-right run: U+2066 start U+2013 end U+2069.
std::string interval(const char* start, const char* end) {
  // The isolate keeps the start time before the end time inside right-to-left cell text and
  // separates neighbouring intervals from each other.
  return std::string("\u2066") + start + "\u2013" + end + "\u2069";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // The separator is the same space, comma, space at which the planner cuts a permission cell, so
  // three joined intervals come apart as three clock parts.
  for (const std::string& part : parts) text += (text.empty() ? "" : " \u060C ") + part;
  return text;
}

std::string repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

const std::string kThreeIntervals =
    joined({interval("09:00", "09:15"), interval("11:00", "11:20"), interval("12:00", "12:10")});
const std::string kTwoIntervals = joined({interval("08:10", "08:20"), interval("12:30", "12:40")});

Rows dailyRows() {
  Rows rows;
  for (int n = 1; n <= 23; ++n) {
    rows.push_back(
        {std::to_string(n), "سجل اصطناعي", "9000000000", "مسمى اختباري", "06:40", "13:30", "—", "—", "—", "حضور"});
  }
  // Indexes count from 0 while the first column counts from 1, so index 16 is the row numbered 17.
  rows[16][7] = "شخصي";
  rows[16][8] = kThreeIntervals;
  rows[17][7] = "شخصي";
  rows[17][8] = "دون توقيت محدد";
  rows[18][7] = "شخصي";
  rows[18][8] = "\u2066عند 10:45\u2069";
  return rows;
}

void drawDailyTable(platform::DrawingContext& context, pdf::ReportFonts& fonts, const std::vector<std::string>& headers,
                    const Rows& rows, bool measureDailyRows) {
  // The width is the page's 841.89 less 20 on either side. The height is 451.28 − 86 = 365.28; 23
  // rows at the least height of 12.4 take 285.2, which leaves 80.08 for the header and any taller
  // rows.
  pdf::drawTable(context, fonts, headers, rows, 20, 451.28, 801.89, 86, true, false, measureDailyRows);
}

}  // namespace

void dailyPermissionFlowSelfTest(pdf::ReportFonts& fonts, const fs::path& folder) {
  const fs::path file = folder / "daily-permission-flow.pdf";
  {
    const auto surface = startTestPdf(file, kWidth, kHeight);
    platform::DrawingContext& context = surface->context();
    Rows rows = dailyRows();

    // Page 1: the daily table with a stacked, a note-only and a single-time permission.
    drawDailyTable(context, fonts, kHeaders, rows, false);

    // Page 2: two intervals in every row; a cell far too narrow for three intervals is refused.
    surface->nextPage(kWidth, kHeight);
    // A copy, so the rows used again on page 3 stay as they were. Two stacked times need at least
    // 1.2 + 2 × 10.5 = 22.2 points, so fourteen rows take 310.8 of the 365.28, while all 23 would
    // take 510.6.
    Rows pageTwo(rows.begin(), rows.begin() + 14);
    for (auto& row : pageTwo) {
      row[7] = "شخصي";
      row[8] = kTwoIntervals;
    }
    drawDailyTable(context, fonts, kHeaders, pageTwo, false);
    expectRefusal([&] { pdf::tableText(context, fonts, kThreeIntervals, Rect{0, 0, 5, 10.5}, 7.25); });

    // Page 3: row 17 with a long name, a long job title and a long status, wrapped in full.
    surface->nextPage(kWidth, kHeight);
    // The marker stands at the very end, so it is found only if the last wrapped line was drawn.
    rows[16][1] = repeated("سجل اصطناعي طويل لاختبار التفاف الاسم الكامل ", 3) + "QAWRAP40";
    rows[16][3] = repeated("مسمى اختباري إداري طويل لاختبار التفاف المسمى ", 2);
    rows[16][9] = "حضور موثق — انصراف غير مسجل";
    const double jobHeight =
        pdf::tableText(context, fonts, rows[16][3], Rect{0, 0, 100, 10000}, 7.25, false, pdf::ink, true);
    // Anything above one least row height shows that the title wrapped at a width of 100. Written
    // as a negation, the test also rejects a height that is not a number.
    if (!(jobHeight > 12.4)) throw NativePDFError::invalidOutput();
    // The final true asks for the height without drawing, and the search below fails if this word
    // reached the file.
    pdf::tableText(context, fonts, "QAMEASUREONLY40", Rect{0, 0, 200, 10000}, 7.25, false, pdf::ink, true);
    drawDailyTable(context, fonts, kHeaders, rows, false);

    // Page 4: three of the daily columns with measured rows; row 17's name is longer still.
    surface->nextPage(kWidth, kHeight);
    Rows pageFour;
    // Taken after the page 3 changes, so row 17 brings its long job title along; only its name is
    // replaced below, with a different marker.
    for (const auto& row : rows) pageFour.push_back({row[0], row[1], row[3]});
    pageFour[16][1] = repeated("اسم اصطناعي طويل لاختبار اختيار الأعمدة ", 8) + "QASELECT40";
    drawDailyTable(context, fonts, {"م", "اسم الموظفـ/ـة", "المسمى الوظيفي"}, pageFour, true);
    try {
      surface->finish();
    } catch (const platform::DrawingError&) {
      throw NativePDFError::invalidOutput();
    }
  }

  std::unique_ptr<platform::PdfReader> document;
  try {
    document = std::make_unique<platform::PdfReader>(file);
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::invalidOutput();
  }
  // One page comes from starting the PDF and three from nextPage.
  if (document->pageCount() != 4) throw NativePDFError::invalidOutput();
  if (!documentFinds(*document, "QASELECT40") || !documentFinds(*document, "QAWRAP40") ||
      documentFinds(*document, "QAMEASUREONLY40")) {
    throw NativePDFError::invalidOutput();
  }
  platform::writeStatusLine(Stream::output, "DAILY_ALL_COLUMNS_MEASURE_OK");
  // Covers the three intervals, the time inside the note and the two intervals of page 2. A lost
  // time is reported as missing selectable text, not as invalid output.
  for (const char* time :
       {"09:00", "09:15", "11:00", "11:20", "12:00", "12:10", "10:45", "08:10", "08:20", "12:30", "12:40"}) {
    if (!documentFinds(*document, time)) throw NativePDFError::missingSelectableText();
  }
  platform::writeStatusLine(Stream::output, "DAILY_PERMISSION_FLOW_OK");
}

}  // namespace quorvel::selftest
