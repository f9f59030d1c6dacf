// The daily landscape report (12 columns, 15 rows a page, cards on page 1, signatures on the last page) at
// 1, 10, 100 and 700 pages: the PDF worker as a whole process, as the export pipeline starts it (wall time,
// PDF size and the child's peak resident memory), and the render alone in this process. A third pair runs
// the worst request the model admits around images: three approval images at the largest size the reader
// takes (4096 × 4096) on every one of 700 pages. Figures: DailyReportWorkerFigures.md beside this file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Bitmap.h"
#include "platform/DrawingContext.h"
#include "platform/FileIO.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportRender.h"
#include "tests/fixtures/reports/DailyLandscapeReport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace pdf = quorvel::report::NativeReportPDF;
using nlohmann::json;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const fs::path kWeb = kBundle / "Contents/Resources/web";
const fs::path kFont = kWeb / "assets/fonts/Cairo-Variable.ttf";
const fs::path kLogo = kWeb / "assets/ministry-mark.png";
const fs::path kExecutable = kBundle / "Contents/MacOS/QuorvelApp";

// A run folder: "staging" for the output, "Approvals" beside it when asked for.
struct RunFolder {
  fs::path root = fs::temp_directory_path() / ("quorvel-bench-worker-" + std::to_string(::getpid()));
  fs::path staging = root / "staging";
  explicit RunFolder(bool approvals) {
    fs::create_directories(staging);
    if (approvals) writeApprovals();
  }
  ~RunFolder() { fs::remove_all(root); }
  void empty() const {
    for (const auto& entry : fs::directory_iterator(staging)) fs::remove(entry.path());
  }
  // Three 4096 × 4096 pictures with detail, so they neither compress away nor share bytes.
  void writeApprovals() const {
    fs::create_directories(root / "Approvals");
    int seed = 1;
    for (const char* key : {"attendance", "stamp", "manager"}) {
      quorvel::platform::Bitmap bitmap(4096, 4096);
      for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245 + 12345;
        bitmap.context().addCircle({static_cast<double>((seed >> 4) % 4096), static_cast<double>((seed >> 12) % 4096)},
                                   40 + seed % 200);
        bitmap.context().fill({(seed >> 8 & 255) / 255.0, (seed >> 16 & 255) / 255.0, 0.3, 0.8});
      }
      bitmap.writePng(root / "Approvals" / (std::string(key) + ".png"));
    }
  }
};

json requestWithSignaturesEverywhere(int pages) {
  json request = quorvel::fixtures::dailyLandscapeReport(pages);
  for (json& page : request["pages"]) page["showSignatures"] = true;
  return request;
}

struct ChildRun {
  bool ok = false;
  double peakMiB = 0;
};

// posix_spawn and wait4, so the child's own peak resident size comes back with its status.
ChildRun runWorker(const fs::path& request, const fs::path& staging) {
  const std::vector<std::string> args = {kExecutable.string(), "--pdf-worker", request.string(),
                                         kFont.string(),       kLogo.string(), staging.string()};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ChildRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  return run;
}

std::uintmax_t producedBytes(const fs::path& staging) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(staging)) bytes += entry.file_size();
  return bytes;
}

void workerProcess(benchmark::State& state, bool approvals) {
  const int pages = static_cast<int>(state.range(0));
  const RunFolder folder(approvals);
  const fs::path request = folder.root / ".pdf-request.json";
  std::ofstream(request)
      << (approvals ? requestWithSignaturesEverywhere(pages) : quorvel::fixtures::dailyLandscapeReport(pages)).dump();
  double peak = 0, bytes = 0;
  for (auto _ : state) {
    const ChildRun run = runWorker(request, folder.staging);
    if (!run.ok) {
      state.SkipWithError("the worker failed");
      break;
    }
    state.PauseTiming();
    peak = std::max(peak, run.peakMiB);
    bytes = static_cast<double>(producedBytes(folder.staging));
    folder.empty();
    state.ResumeTiming();
  }
  state.counters["pdf_MB"] = bytes / 1e6;
  state.counters["peak_rss_MiB"] = peak;
}

void renderInProcess(benchmark::State& state, bool approvals) {
  const int pages = static_cast<int>(state.range(0));
  const RunFolder folder(approvals);
  const auto report = quorvel::report::Report::from(approvals ? requestWithSignaturesEverywhere(pages)
                                                              : quorvel::fixtures::dailyLandscapeReport(pages));
  if (!report) {
    state.SkipWithError("the request is refused");
    return;
  }
  double bytes = 0;
  for (auto _ : state) {
    const fs::path file = pdf::render(*report, kFont, kLogo, folder.staging);
    state.PauseTiming();
    bytes = static_cast<double>(*quorvel::platform::regularFileSize(file));
    folder.empty();
    state.ResumeTiming();
  }
  state.counters["pdf_MB"] = bytes / 1e6;
}

void BM_DailyReportWorkerProcess(benchmark::State& state) { workerProcess(state, false); }
void BM_DailyReportRenderInProcess(benchmark::State& state) { renderInProcess(state, false); }
void BM_LargestApprovalImagesWorkerProcess(benchmark::State& state) { workerProcess(state, true); }
void BM_LargestApprovalImagesRenderInProcess(benchmark::State& state) { renderInProcess(state, true); }

BENCHMARK(BM_DailyReportWorkerProcess)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(700)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_DailyReportRenderInProcess)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(700)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_LargestApprovalImagesWorkerProcess)
    ->Arg(1)
    ->Arg(700)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_LargestApprovalImagesRenderInProcess)
    ->Arg(1)
    ->Arg(700)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
