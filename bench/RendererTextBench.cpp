// The text primitives dominate a report's drawing: every table cell is measured and then drawn, every card
// fits its lines. These measure one cell and one card row as a page pays for them, in a real PDF surface.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "platform/FileIO.h"
#include "platform/PdfSurface.h"
#include "bench/BenchSupport.h"
#include "report/ReportBadge.h"
#include "report/ReportLabels.h"
#include "report/ReportPalette.h"
#include "report/SummaryCards.h"
#include "report/TableCellText.h"

namespace {

namespace pdf = quorvel::report::NativeReportPDF;
using quorvel::bench::ScratchPdf;
using quorvel::bench::shippedFonts;
namespace fs = std::filesystem;

// Lengths run from a five-character time to a four-word name, so a reported time is the mean over
// short and long cells. Both loops below index with % 4, which has to follow the number of
// entries: with fewer, they would read past the end.
const char* const kCells[] = {"محمد عبدالله سعيد الشهري", "معلم لغة عربية", "07:12", "حضور متأخر بعذر طبي معتمد"};

void BM_TableTextMeasure(benchmark::State& state) {
  auto& fonts = shippedFonts();
  ScratchPdf scratch("quorvel-bench", 20);
  auto& context = scratch.context();
  const pdf::Rect cell{100, 400, 110, 40};
  std::size_t i = 0;
  for (auto _ : state) {
    // The final true asks for the measurement alone; i++ % 4 takes entries 0, 1, 2, 3 and then 0
    // again.
    benchmark::DoNotOptimize(pdf::tableText(context, fonts, kCells[i++ % 4], cell, 7.25, false, pdf::ink, true));
  }
}
BENCHMARK(BM_TableTextMeasure)->Unit(benchmark::kMicrosecond);

void BM_TableTextMeasureAndDraw(benchmark::State& state) {
  auto& fonts = shippedFonts();
  ScratchPdf scratch("quorvel-bench", 20);
  const pdf::Rect cell{100, 400, 110, 40};
  std::size_t i = 0;
  for (auto _ : state) {
    // Fetched anew in each iteration because this loop draws; the measuring loop takes it once.
    auto& context = scratch.context();
    // Held in a variable so that both calls get the same cell; a second i++ would measure one text
    // and draw the next.
    const char* text = kCells[i++ % 4];
    benchmark::DoNotOptimize(pdf::tableText(context, fonts, text, cell, 7.25, false, pdf::ink, true));
    // Leaving out the last arguments makes this the drawing call.
    benchmark::DoNotOptimize(pdf::tableText(context, fonts, text, cell, 7.25));
  }
}
BENCHMARK(BM_TableTextMeasureAndDraw)->Unit(benchmark::kMicrosecond);

void BM_CardRow(benchmark::State& state) {
  auto& fonts = shippedFonts();
  ScratchPdf scratch("quorvel-bench", 20);
  // Built before the loop, so only the drawing is timed. One card of the four fills its third
  // string.
  const std::vector<quorvel::report::ReportBadge> badges = {
      {"أيام الحضور", "22", "", "green", ""},
      {"أيام الغياب", "3", "بعذر طبي", "red", ""},
      {"مدة التأخير", "4 ساعات", "", "gold", ""},
      {"حضور عن بعد", "5", "", "teal", ""},
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(pdf::drawBadges(scratch.context(), fonts, badges, 20, 555, 700, 50));
  }
}
BENCHMARK(BM_CardRow)->Unit(benchmark::kMicrosecond);

void BM_PlainLabelThatShrinks(benchmark::State& state) {
  auto& fonts = shippedFonts();
  ScratchPdf scratch("quorvel-bench", 20);
  for (auto _ : state) {
    // 36 characters at size 10 cannot fit a width of 60, so each iteration pays for the fitting
    // too.
    pdf::text(scratch.context(), fonts, "الانصراف المبكر للموظفين خلال الفترة", {100, 600, 60, 12}, 10);
  }
}
BENCHMARK(BM_PlainLabelThatShrinks)->Unit(benchmark::kMicrosecond);

}  // namespace
