// Reading a report request: the PDF worker reads its request file (JSON text) into a Report before it draws
// anything, and the export message handling builds one from every "nativeDocument" body. The largest
// request is a daily report at the model's limit of 700 pages, each a full table of 32 rows.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "report/Report.h"
#include "report/ReportRequestParser.h"
#include "report/TableColumnPlan.h"

namespace {

using nlohmann::json;
using quorvel::report::Report;
using quorvel::report::ReportRequestParser;

const std::vector<std::string> kDailyHeaders = {
    "م",      "اسم الموظف/ـة", "السجل المدني", "المسمى الوظيفي", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)",
    "الغياب", "وقت الاستئذان", "نوع الاستئذان"};

json dailyPage(int page) {
  static const char* const names[] = {"سارة بنت عبدالله بن محمد القحطاني", "نورة بنت سعد بن فهد العتيبي",
                                      "هند بنت خالد بن ناصر الدوسري", "ريم بنت عبدالرحمن بن علي الشهري"};
  json rows = json::array();
  for (int r = 0; r < 32; ++r) {
    rows.push_back({std::to_string(r + 1), names[r % 4], std::to_string(1098765432 + r), "معلمة لغة عربية",
                    "07:0" + std::to_string(r % 10), "13:30", r % 5 == 0 ? "00:12" : "", r % 7 == 0 ? "غائبة" : "",
                    r % 6 == 0 ? "09:00 – 09:30 ، 11:00 – 11:15" : "", r % 6 == 0 ? "شخصي" : ""});
  }
  json badges = json::array();
  for (const char* title : {"الحضور", "الغياب", "التأخير", "الاستئذان"}) {
    badges.push_back({{"title", title}, {"value", 28 - page % 5}, {"note", "من 32 موظفة"}, {"tone", "green"}});
  }
  json late = json::array();
  for (int i = 0; i < 6; ++i) late.push_back({{"name", names[i % 4]}, {"minutes", 5 + i}});
  return {{"headers", kDailyHeaders},
          {"rows", rows},
          {"badges", badges},
          {"lateEntries", late},
          {"dailySubtitle", "الأحد 2026-01-04"},
          {"showSignatures", true}};
}

std::string dailyRequestText(int pages) {
  json list = json::array();
  for (int p = 0; p < pages; ++p) list.push_back(dailyPage(p));
  const json request = {{"title", "تقرير الحضور والانصراف اليومي"},
                        {"subtitle", "الفترة من 2026-01-01 إلى 2026-12-31"},
                        {"kind", "daily"},
                        {"orientation", "landscape"},
                        {"periodStart", "2026-01-01"},
                        {"periodEnd", "2026-12-31"},
                        {"education", "الإدارة العامة للتعليم بمنطقة الرياض"},
                        {"school", "المدرسة الابتدائية الأولى"},
                        {"attendanceOfficer", "وكيلة شؤون الطالبات"},
                        {"principal", "مديرة المدرسة"},
                        {"exportRequestId", "B7E0C0DE-0000-4000-8000-000000000001"},
                        {"dataset", "main"},
                        {"pages", list}};
  return request.dump();
}

const std::string& requestText(int pages) {
  static const std::string large = dailyRequestText(700);
  static const std::string small = dailyRequestText(1);
  return pages == 700 ? large : small;
}

void reportCounters(benchmark::State& state, int pages) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(requestText(pages).size()));
  state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["request_KiB"] = static_cast<double>(requestText(pages).size()) / 1024.0;
}

// JSON text to a JSON value through the bounded reader.
void BM_ParseReportRequest(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string& text = requestText(pages);
  for (auto _ : state) {
    auto value = ReportRequestParser::parse(text);
    if (!value) state.SkipWithError("request not read");
    benchmark::DoNotOptimize(value);
  }
  reportCounters(state, pages);
}
BENCHMARK(BM_ParseReportRequest)->Arg(1)->Arg(700)->Unit(benchmark::kMillisecond);

// The same text through nlohmann's own reader, without limits: the cost of the bounds.
void BM_ParseUnbounded(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string& text = requestText(pages);
  for (auto _ : state) {
    auto value = json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(value);
  }
  reportCounters(state, pages);
}
BENCHMARK(BM_ParseUnbounded)->Arg(700)->Unit(benchmark::kMillisecond);

// The JSON value to a Report (readings, cuts, page limits).
void BM_ReportFromValue(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const json value = *ReportRequestParser::parse(requestText(pages));
  for (auto _ : state) {
    auto report = Report::from(value);
    if (!report) state.SkipWithError("request refused");
    benchmark::DoNotOptimize(report);
  }
  reportCounters(state, pages);
}
BENCHMARK(BM_ReportFromValue)->Arg(1)->Arg(700)->Unit(benchmark::kMillisecond);

// What the PDF worker does before drawing: text to Report.
void BM_ReadReportRequest(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string& text = requestText(pages);
  for (auto _ : state) {
    auto value = ReportRequestParser::parse(text);
    auto report = value ? Report::from(*value) : std::nullopt;
    if (!report) state.SkipWithError("request refused");
    benchmark::DoNotOptimize(report);
  }
  reportCounters(state, pages);
}
BENCHMARK(BM_ReadReportRequest)->Arg(1)->Arg(700)->Unit(benchmark::kMillisecond);

// The column plan runs at the start of every table drawing: once per page of a daily report.
void BM_ColumnWidths(benchmark::State& state) {
  for (auto _ : state) {
    auto widths = quorvel::report::columnWidths(kDailyHeaders, 801.89, true);
    benchmark::DoNotOptimize(widths);
  }
}
BENCHMARK(BM_ColumnWidths)->Unit(benchmark::kMicrosecond);

}  // namespace
