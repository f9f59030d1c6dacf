// The command-line modes as their callers wait for them: each as a whole child process of the built
// bundle, from exec to exit. The export pays the engine probe and the worker on every export, the self-test
// pays them in its children; so their start-up (the shared libraries the loader maps before main) counts.
// The "libraries" counter is the number of shared objects the loader maps for the executable at start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/ChildProcess.h"
#include "platform/FileIO.h"
#include "platform/WorkFolder.h"

namespace {

namespace fs = std::filesystem;
using quorvel::platform::ChildOptions;
using quorvel::platform::runChild;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;
const std::string kExecutable = (kBundle / "Contents/MacOS/QuorvelApp").string();
const fs::path kWeb = kBundle / "Contents/Resources/web";
const std::string kFont = (kWeb / "assets/fonts/Cairo-Variable.ttf").string();
const std::string kLogo = (kWeb / "assets/ministry-mark.png").string();

// The shared objects the dynamic loader maps for the executable before its main runs.
double startupLibraries() {
  ChildOptions options;
  options.environment = {{"LD_TRACE_LOADED_OBJECTS", "1"}};
  const auto result = runChild({kExecutable}, options);
  std::istringstream lines(result.standardOutput);
  double count = 0;
  for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
  return count;
}

void runTimed(
    benchmark::State& state, const std::function<std::vector<std::string>()>& arguments,
    const std::function<void()>& after = [] {}) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto argv = arguments();
    state.ResumeTiming();
    const auto result = runChild(argv);
    state.PauseTiming();
    if (!result.succeeded()) state.SkipWithError(("failed: " + result.standardError).c_str());
    after();
    state.ResumeTiming();
  }
  state.counters["libraries"] = startupLibraries();
}

void BM_ProcessSelfTest(benchmark::State& state) {
  runTimed(state, [] { return std::vector<std::string>{kExecutable, "--self-test"}; });
}
BENCHMARK(BM_ProcessSelfTest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessEngineCheck(benchmark::State& state) {
  fs::path folder;
  runTimed(
      state,
      [&] {
        folder = fs::temp_directory_path() / ("Quorvel-Engine-Probe-" + quorvel::platform::newUuidString());
        fs::create_directory(folder);
        return std::vector<std::string>{kExecutable, "--pdf-engine-check", kFont, kLogo, folder.string()};
      },
      [&] { fs::remove_all(folder); });
}
BENCHMARK(BM_ProcessEngineCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-page daily report, as an export of a small day sends it.
void BM_ProcessWorkerOnePage(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("quorvel-worker-bench-" + quorvel::platform::newUuidString());
  fs::create_directories(folder / "out");
  const fs::path request = folder / ".pdf-request.json";
  std::ofstream(request)
      << R"({"title":"تقرير يومي","subtitle":"اختبار","kind":"daily","orientation":"portrait",)"
         R"("pages":[{"headers":["م","الاسم","الحالة"],"rows":[["1","سارة","حاضر"],["2","منى","غائب"]]}]})";
  runTimed(
      state,
      [&] {
        return std::vector<std::string>{kExecutable, "--pdf-worker", request.string(),
                                        kFont,       kLogo,          (folder / "out").string()};
      },
      [&] {
        for (const auto& entry : fs::directory_iterator(folder / "out")) fs::remove(entry.path());
      });
  fs::remove_all(folder);
}
BENCHMARK(BM_ProcessWorkerOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
