#include "cli/AttendanceMain.h"

#include <array>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/EngineProbe.h"
#include "cli/PdfAcceptanceSuiteMode.h"
#include "cli/PdfSelfTest.h"
#include "cli/PdfWorker.h"
#include "cli/RenderLines.h"
#include "cli/ResourceSelfTest.h"
#include "cli/StorageSelfTest.h"
#include "platform/Bundle.h"
#include "platform/Process.h"
#include "platform/WindowModule.h"
#include "report/RenderObserver.h"

namespace quorvel::cli {

namespace {

std::optional<std::filesystem::path> webResourceFolder() {
  const auto resources = platform::bundleResourceFolder();
  if (!resources) return std::nullopt;
  return *resources / "web";
}

// One command-line mode: its flag and what runs it. Every runner ends the process.
struct Mode {
  std::string_view flag;
  void (*run)(const CommandLine&);
};

// Tested in this order; the first flag present anywhere among the arguments runs its mode. The order is
// fixed: "--upgrade-self-test", "--self-test", "--storage-self-test", "--pdf-self-test",
// "--pdf-acceptance-suite", "--pdf-engine-check", "--pdf-worker". A mode joins the table when it is built.
constexpr std::array kModes = {
    Mode{"--upgrade-self-test",
         [](const CommandLine& commandLine) {
           const auto operands = commandLine.operands("--upgrade-self-test", 1);
           runUpgradeSelfTest(operands ? std::optional(operandPath(operands->front())) : std::nullopt);
         }},
    Mode{"--self-test", [](const CommandLine&) { runResourceSelfTest(webResourceFolder()); }},
    Mode{"--storage-self-test", [](const CommandLine&) { runStorageSelfTest(); }},
    Mode{"--pdf-self-test", runPdfSelfTest},
    Mode{"--pdf-acceptance-suite",
         [](const CommandLine& commandLine) { runPdfAcceptanceSuite(commandLine, webResourceFolder()); }},
    Mode{"--pdf-engine-check", runEngineProbe},
    Mode{"--pdf-worker", runPdfWorker},
};

}  // namespace

void AttendanceMain::entry() { main(); }

void AttendanceMain::main() {
  const CommandLine commandLine(platform::processArguments());
  // The renderer's lines go to this process's streams; its self-test markers only in the two runs that
  // print them (wherever their flag stands: such a run is the one the order picks among rendering modes).
  static cli::StandardStreamRenderLines renderLines(commandLine.contains("--pdf-self-test") ||
                                                    commandLine.contains("--pdf-acceptance-suite"));
  report::setRenderObserver(&renderLines);
  for (const Mode& mode : kModes) {
    if (commandLine.contains(mode.flag)) {
      mode.run(commandLine);
      platform::exitProcess(1);  // unreachable: every mode ends the process itself
    }
  }

  // The windowed application: GTK and WebKit come with its module, so they are mapped here and only here.
  std::string error;
  if (!platform::runWindowModule(platform::processArguments(), error)) {
    platform::writeStatusLine(platform::Stream::error, "QuorvelApp: cannot load the window module: " + error);
    platform::exitProcess(1);
  }
}

}  // namespace quorvel::cli
