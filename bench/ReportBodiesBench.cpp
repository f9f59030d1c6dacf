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
#include "report/NativeReportPDF.h"

namespace {

namespace pdf = quorvel::report::NativeReportPDF;
namespace fs = std::filesystem;
using nlohmann::json;

void useShippedFont() {
  static const std::string bytes = quorvel::platform::readFile(fs::path(QUORVEL_TEST_BUNDLE) /
                                                               "Contents/Resources/web/assets/fonts/Cairo-Variable.ttf");
  if (!pdf::embeddedCairo()) pdf::setEmbeddedCairo(quorvel::platform::EmbeddedFont::fromBytes(bytes));
}

class ScratchPdf {
 public:
  ScratchPdf()
      : file_(fs::temp_directory_path() / ("quorvel-bench-bodies-" + std::to_string(::getpid()) + ".pdf")),
        surface_(file_) {}
  ~ScratchPdf() {
    try {
      surface_.finish();
    } catch (...) {
    }
    fs::remove(file_);
  }
  quorvel::platform::DrawingContext& context() {
    if (++drawings_ % 5 == 0) surface_.nextPage(quorvel::platform::kA4Width, quorvel::platform::kA4Height);
    return surface_.context();
  }

 private:
  fs::path file_;
  quorvel::platform::PdfSurface surface_;
  long drawings_ = 0;
};

json employee(int i) {
  return {{"name", "موظف " + std::to_string(i)}, {"present", 20 - i}, {"absent", i},
          {"permission", i % 3},                   {"workdays", 20},     {"available", i != 4}};
}

// Twelve employees on lines, with a card row and a six-row companion table.
void BM_AnalyticsChartTwelveEmployees(benchmark::State& state) {
  useShippedFont();
  json page = {{"analyticsBars", json::array()}, {"headers", json::array({"الاسم", "الحضور"})}, {"rows", json::array()},
               {"badges", json::array({{{"title", "الموظفون"}, {"value", "12"}}, {{"title", "الحضور"}, {"value", "85%"}}})}};
  for (int i = 0; i < 12; ++i) page["analyticsBars"].push_back(employee(i));
  for (int i = 0; i < 6; ++i) page["rows"].push_back(json::array({"موظف " + std::to_string(i), "17"}));
  const quorvel::report::ReportPage model(page);
  ScratchPdf scratch;
  for (auto _ : state) pdf::drawAnalyticsChart(scratch.context(), model, 595.28, 697.89, 20);
}
BENCHMARK(BM_AnalyticsChartTwelveEmployees)->Unit(benchmark::kMillisecond);

// Four full ranking panels (32 rows), widths measured from every text.
void BM_RankingsDashboardFourPanels(benchmark::State& state) {
  useShippedFont();
  json groups = json::array();
  for (const char* tone : {"red", "green", "gold", "purple"}) {
    json bars = json::array();
    for (int j = 0; j < 8; ++j) {
      bars.push_back({{"name", "سارة محمد " + std::to_string(j)}, {"job", "معلمة"}, {"period", "22"},
                      {"quantity", std::to_string(9 - j)}, {"percent", "12%"}, {"ratio", 100 - 12 * j}});
    }
    groups.push_back({{"title", "المفاضلة"}, {"tone", tone}, {"bars", bars}});
  }
  const quorvel::report::ReportPage model(json{{"groups", groups}});
  ScratchPdf scratch;
  for (auto _ : state) pdf::drawDashboard(scratch.context(), model, 595.28, 697.89, 20);
}
BENCHMARK(BM_RankingsDashboardFourPanels)->Unit(benchmark::kMillisecond);

}  // namespace
