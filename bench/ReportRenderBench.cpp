// The whole render as a user waits for it: in process, a daily report at the model's limit of 700 pages and
// a one-page report (pages per second; the process's peak resident memory after the run); and the PDF
// worker as the export pipeline starts it, one child process per one-page request (start, font guard,
// render, output checks, final move), timed as a whole process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ChildProcess.h"
#include "platform/FileIO.h"
#include "report/Report.h"
#include "report/ReportRender.h"

namespace {

namespace fs = std::filesystem;
namespace pdf = quorvel::report::NativeReportPDF;
using nlohmann::json;
using quorvel::report::Report;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const fs::path kWeb = kBundle / "Contents/Resources/web";
const fs::path kFont = kWeb / "assets/fonts/Cairo-Variable.ttf";
const fs::path kLogo = kWeb / "assets/ministry-mark.png";

// One landscape daily page: eight employees, permission times in two parts, four summary cards.
json dailyPage(int page) {
  static const char* const names[] = {"سارة أحمد", "منيرة سالم", "هدى خالد", "نورة فهد", "ريم ناصر", "عبير علي"};
  json rows = json::array();
  for (int r = 0; r < 8; ++r) {
    rows.push_back({std::to_string(r + 1), names[(r + page) % 6], "07:0" + std::to_string(r), "13:30",
                    r % 3 == 0 ? "00:12" : "", r % 5 == 0 ? "غائبة" : "", "09:00 – 09:30 ، 11:00 – 11:15"});
  }
  json badges = json::array();
  for (const char* title : {"الحضور", "الغياب", "التأخير", "الاستئذان"}) {
    badges.push_back({{"title", title}, {"value", std::to_string(24 - page % 5)}, {"tone", "green"}});
  }
  return {{"headers", {"م", "اسم الموظف/ـة", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)", "الغياب", "وقت الاستئذان"}},
          {"rows", rows},
          {"badges", badges},
          {"dailySubtitle", "يوم " + std::to_string(page + 1)}};
}

json dailyRequest(int pages) {
  json object = {{"title", "تقرير الحضور اليومي"},
                 {"subtitle", "الفترة من 2026-01-04 إلى 2026-08-20"},
                 {"kind", "daily"},
                 {"orientation", "landscape"},
                 {"attendanceOfficer", "هدى سالم"},
                 {"principal", "منيرة خالد"},
                 {"pages", json::array()}};
  for (int i = 0; i < pages; ++i) object["pages"].push_back(dailyPage(i));
  return object;
}

double peakResidentMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB on Linux
}

// A scratch output folder emptied after every render.
struct Scratch {
  fs::path folder = fs::temp_directory_path() / ("quorvel-bench-render-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(folder); }
  ~Scratch() { fs::remove_all(folder); }
  void empty() const {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  }
};

void BM_RenderDailyReport(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const Report report = *Report::from(dailyRequest(pages));
  const Scratch scratch;
  for (auto _ : state) {
    const fs::path file = pdf::render(report, kFont, kLogo, scratch.folder);
    benchmark::DoNotOptimize(file);
    state.PauseTiming();
    state.counters["bytes"] = static_cast<double>(*quorvel::platform::regularFileSize(file));
    scratch.empty();
    state.ResumeTiming();
  }
  state.counters["pages_per_second"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
// The one-page render first: the peak memory it reports is not yet raised by the large report.
BENCHMARK(BM_RenderDailyReport)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderDailyReport)->Arg(700)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WorkerProcessOnePage(benchmark::State& state) {
  const Scratch scratch;
  const fs::path request = scratch.folder / ".pdf-request.json";
  const fs::path out = scratch.folder / "staging";
  fs::create_directory(out);
  { std::ofstream(request) << dailyRequest(1).dump(); }
  const fs::path executable = kBundle / "Contents/MacOS/QuorvelApp";
  for (auto _ : state) {
    const auto result = quorvel::platform::runChild(
        {executable.string(), "--pdf-worker", request.string(), kFont.string(), kLogo.string(), out.string()});
    if (!result.succeeded()) {
      state.SkipWithError(("worker failed: " + result.standardError).c_str());
      break;
    }
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorkerProcessOnePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
