// The analytics chart and the rankings dashboard as a page pays for them: one body drawn into a real PDF
// surface per iteration (a new page every few bodies, so memory stays flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "platform/PdfSurface.h"
#include "bench/BenchSupport.h"
#include "report/AnalyticsChart.h"
#include "report/RankingsDashboard.h"
#include "report/Report.h"

namespace {

namespace pdf = quorvel::report::NativeReportPDF;
using quorvel::bench::ScratchPdf;
using quorvel::bench::shippedFonts;
namespace fs = std::filesystem;
using nlohmann::json;

json employee(int i) {
  return {{"name", "موظف " + std::to_string(i)},
          {"present", 20 - i},
          {"absent", i},
          {"permission", i % 3},
          {"workdays", 20},
          {"available", i != 4}};
}

// Twelve employees on lines, with a card row and a six-row companion table.
void BM_AnalyticsChartTwelveEmployees(benchmark::State& state) {
  auto& fonts = shippedFonts();
  json page = {
      {"analyticsBars", json::array()},
      {"headers", json::array({"الاسم", "الحضور"})},
      {"rows", json::array()},
      {"badges", json::array({{{"title", "الموظفون"}, {"value", "12"}}, {{"title", "الحضور"}, {"value", "85%"}}})}};
  for (int i = 0; i < 12; ++i) page["analyticsBars"].push_back(employee(i));
  for (int i = 0; i < 6; ++i) page["rows"].push_back(json::array({"موظف " + std::to_string(i), "17"}));
  const quorvel::report::ReportPage model(page);
  ScratchPdf scratch("quorvel-bench-bodies", 5);
  for (auto _ : state) pdf::drawAnalyticsChart(scratch.context(), fonts, model, 595.28, 697.89, 20);
}
BENCHMARK(BM_AnalyticsChartTwelveEmployees)->Unit(benchmark::kMillisecond);

// Four full ranking panels (32 rows), widths measured from every text.
void BM_RankingsDashboardFourPanels(benchmark::State& state) {
  auto& fonts = shippedFonts();
  json groups = json::array();
  for (const char* tone : {"red", "green", "gold", "purple"}) {
    json bars = json::array();
    for (int j = 0; j < 8; ++j) {
      bars.push_back({{"name", "سارة محمد " + std::to_string(j)},
                      {"job", "معلمة"},
                      {"period", "22"},
                      {"quantity", std::to_string(9 - j)},
                      {"percent", "12%"},
                      {"ratio", 100 - 12 * j}});
    }
    groups.push_back({{"title", "المفاضلة"}, {"tone", tone}, {"bars", bars}});
  }
  const quorvel::report::ReportPage model(json{{"groups", groups}});
  ScratchPdf scratch("quorvel-bench-bodies", 5);
  for (auto _ : state) pdf::drawDashboard(scratch.context(), fonts, model, 595.28, 697.89, 20);
}
BENCHMARK(BM_RankingsDashboardFourPanels)->Unit(benchmark::kMillisecond);

}  // namespace
