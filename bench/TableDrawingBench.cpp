// A daily report page is one 32-row table of ten measured columns: every cell is measured for the row plan,
// then drawn. These measure that table as a page pays for it, in a real PDF surface (one table per page),
// and the row plan alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/FileIO.h"
#include "platform/PdfSurface.h"
#include "report/TableColumnPlan.h"
#include "report/TableDrawing.h"
#include "report/TableRowPlan.h"

namespace {

namespace pdf = quorvel::report::NativeReportPDF;
namespace fs = std::filesystem;
using quorvel::platform::kA4Height;
using quorvel::platform::kA4Width;
using Rows = std::vector<std::vector<std::string>>;

const std::vector<std::string> kDailyHeaders = {
    "م",      "اسم الموظفـ/ـة", "السجل المدني", "المسمى الوظيفي", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)",
    "الغياب", "وقت الاستئذان"};

// 32 rows as a school day gives them: some absences, some rows with two permission times.
Rows dailyRows() {
  const char* const names[] = {"محمد بن عبدالله الشهري", "فاطمة علي القحطاني", "سعد ناصر الدوسري",
                               "نورة إبراهيم العتيبي",   "خالد يوسف الغامدي",  "هند سالم الزهراني"};
  const char* const jobs[] = {"معلم", "معلمة لغة عربية", "وكيل شؤون الطلاب", "إداري"};
  Rows rows;
  for (int i = 0; i < 32; ++i) {
    const bool absent = i % 7 == 3;
    const bool permission = i % 5 == 1;
    rows.push_back({std::to_string(i + 1), names[i % 6], std::to_string(1000000000 + i), jobs[i % 4],
                    absent ? "—" : "07:1" + std::to_string(i % 10), absent ? "—" : "13:30",
                    absent ? "—" : "00:1" + std::to_string(i % 10), absent ? "غياب بدون عذر" : "",
                    permission ? "08:00 - 09:00 \u060C 10:30 - 11:15" : ""});
  }
  return rows;
}

void BM_DailyTable32Rows(benchmark::State& state) {
  auto& fonts = quorvel::bench::shippedFonts();
  const Rows rows = dailyRows();
  const fs::path file = fs::temp_directory_path() / ("quorvel-table-bench-" + std::to_string(::getpid()) + ".pdf");
  {
    quorvel::platform::PdfSurface surface(file);
    for (auto _ : state) {
      benchmark::DoNotOptimize(pdf::drawTable(surface.context(), fonts, kDailyHeaders, rows, 20, kA4Height - 144,
                                              kA4Width - 40, 160, true, false, true));
      state.PauseTiming();
      surface.nextPage(kA4Width, kA4Height);
      state.ResumeTiming();
    }
    surface.finish();
  }
  state.counters["tables/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove(file);
}
BENCHMARK(BM_DailyTable32Rows)->Unit(benchmark::kMillisecond);

void BM_DailyTable32RowsPlanOnly(benchmark::State& state) {
  auto& fonts = quorvel::bench::shippedFonts();
  const Rows rows = dailyRows();
  const fs::path file = fs::temp_directory_path() / ("quorvel-plan-bench-" + std::to_string(::getpid()) + ".pdf");
  quorvel::platform::PdfSurface surface(file);  // only measured with
  const auto widths = quorvel::report::columnWidths(kDailyHeaders, kA4Width - 40, true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvel::report::planTableRows(surface.context(), fonts, kDailyHeaders, rows, widths,
                                                            kA4Width - 40, kA4Height - 144, 160, true, false, true));
  }
  surface.finish();
  fs::remove(file);
}
BENCHMARK(BM_DailyTable32RowsPlanOnly)->Unit(benchmark::kMillisecond);

}  // namespace
