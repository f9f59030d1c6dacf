#include "cli/AttendanceMain.h"

#include <array>
#include <string_view>

#include "app/AttendanceAppDelegate.h"
#include "cli/CommandLine.h"
#include "cli/EngineProbe.h"
#include "cli/PdfAcceptanceSuiteMode.h"
#include "cli/PdfSelfTest.h"
#include "cli/PdfWorker.h"
#include "cli/ResourceSelfTest.h"
#include "cli/StorageSelfTest.h"
#include "platform/Bundle.h"
#include "platform/Process.h"
#include "platform/gui/Application.h"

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
  for (const Mode& mode : kModes) {
    if (commandLine.contains(mode.flag)) {
      mode.run(commandLine);
      platform::exitProcess(1);  // unreachable: every mode ends the process itself
    }
  }

  auto& application = platform::gui::Application::shared();
  application.setDelegate(&delegate().applicationCallbacks());
  application.run();
}

app::AttendanceAppDelegate& AttendanceMain::delegate() {
  static auto* instance = new app::AttendanceAppDelegate();
  return *instance;
}

}  // namespace quorvel::cli
