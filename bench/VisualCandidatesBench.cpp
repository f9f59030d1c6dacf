// Visual candidates of the acceptance suite: one landscape A4 report page drawn at twice its size, its
// pixels digested and written as a PNG file that is read back and digested (the work of one page of the
// stage "visual-candidate"); and the whole acceptance mode on the committed suite file as a child process.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/ChildProcess.h"
#include "platform/WorkFolder.h"
#include "report/Report.h"
#include "report/ReportRender.h"
#include "selftest/ReportVisualCandidates.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const fs::path kWeb = kBundle / "Contents/Resources/web";
const fs::path kSuite = fs::path(QUORVEL_SOURCE_DIR) / "tests/fixtures/pdf-acceptance/release-suite.json";

json landscapeRequest() {
  json rows = json::array();
  for (int r = 1; r <= 12; ++r) rows.push_back({std::to_string(r), "موظفة " + std::to_string(r), "07:05", "13:30"});
  return {{"title", "تقرير الحضور اليومي"},
          {"subtitle", "بيانات اصطناعية"},
          {"kind", "daily"},
          {"orientation", "landscape"},
          {"pages", {{{"headers", {"م", "الاسم", "وقت الحضور", "وقت الانصراف"}}, {"rows", rows}}}}};
}

void BM_VisualCandidateOfOneA4Page(benchmark::State& state) {
  const fs::path work = quorvel::platform::createWorkFolder(quorvel::platform::temporaryDirectory(), "VisualBench-");
  const fs::path reports = work / "Reports";
  fs::create_directory(reports);
  const auto report = quorvel::report::Report::from(landscapeRequest());
  const fs::path pdf = quorvel::report::NativeReportPDF::render(*report, kWeb / "assets/fonts/Cairo-Variable.ttf",
                                                                kWeb / "assets/ministry-mark.png", reports);
  for (auto _ : state) {
    const auto records = quorvel::selftest::ReportVisualCandidates::pages(pdf, "bench", work / "Visual");
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(state.iterations());
  quorvel::platform::removeTree(work);
}
BENCHMARK(BM_VisualCandidateOfOneA4Page)->Unit(benchmark::kMillisecond);

void BM_AcceptanceModeOnCommittedSuite(benchmark::State& state) {
  const fs::path work = quorvel::platform::createWorkFolder(quorvel::platform::temporaryDirectory(), "SuiteBench-");
  const std::string executable = (kBundle / "Contents/MacOS/QuorvelApp").string();
  for (auto _ : state) {
    const auto result =
        quorvel::platform::runChild({executable, "--pdf-acceptance-suite", kSuite.string(), (work / "runs").string()});
    if (!result.succeeded()) state.SkipWithError("the acceptance suite failed");
  }
  quorvel::platform::removeTree(work);
}
BENCHMARK(BM_AcceptanceModeOnCommittedSuite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
