// The PDF self-test's parts as a support engineer waits for them: the whole "--pdf-self-test" run as a child
// process (23 fixtures, the controls and the relocation check with its two child processes), the renderer
// controls alone in process, and the building of the fixture list.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/WorkFolder.h"
#include "platform/ChildProcess.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "report/CairoResourceGuard.h"
#include "report/ReportFonts.h"
#include "selftest/PdfSelfTestFixtures.h"
#include "selftest/RendererControls.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const fs::path kExecutable = kBundle / "Contents/MacOS/QuorvelApp";
const fs::path kWeb = kBundle / "Contents/Resources/web";

fs::path benchCacheFolder() {
  const fs::path folder = fs::temp_directory_path() / ("quorvel-selftest-bench-" + quorvel::platform::newUuidString());
  fs::create_directories(folder);
  return folder;
}

void BM_PdfSelfTestProcess(benchmark::State& state) {
  const fs::path cache = benchCacheFolder();
  quorvel::platform::ChildOptions options;
  options.environment = {{"XDG_CACHE_HOME", cache.string()}, {"QUORVEL_PDF_QA_OUTPUT", std::nullopt}};
  options.limits.limit = std::chrono::seconds(300);
  for (auto _ : state) {
    const auto result = quorvel::platform::runChild({kExecutable.string(), "--pdf-self-test"}, options);
    if (!result.succeeded()) state.SkipWithError("the self-test failed");
  }
  fs::remove_all(cache);
}
BENCHMARK(BM_PdfSelfTestProcess)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The card raster control with the summary card and daily permission controls it calls (markers go to a
// discarded standard output).
void BM_RendererControls(benchmark::State& state) {
  const fs::path cache = benchCacheFolder();
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // The fonts the self-test gives its controls: the checked bundle font, warm after the first iteration.
  const auto guarded = quorvel::report::CairoResourceGuard::guarded(kWeb / "assets/fonts/Cairo-Variable.ttf");
  auto fonts = quorvel::report::NativeReportPDF::ReportFonts::load(guarded->bytes, std::nullopt);
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, 1);
  for (auto _ : state) quorvel::selftest::verifyCardTextRaster(fonts);
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(devNull);
  ::close(saved);
  fs::remove_all(cache);
}
BENCHMARK(BM_RendererControls)->Unit(benchmark::kMillisecond);

void BM_FixtureList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::selftest::pdfSelfTestFixtures());
}
BENCHMARK(BM_FixtureList)->Unit(benchmark::kMicrosecond);

}  // namespace
