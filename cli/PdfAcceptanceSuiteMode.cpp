#include "cli/PdfAcceptanceSuiteMode.h"

#include "cli/CommandLine.h"
#include "platform/Process.h"
#include "selftest/ReleasePDFAcceptance.h"

namespace quorvel::cli {

namespace {

constexpr int kFailed = 4;

[[noreturn]] void failed() {
  platform::writeStatusLine(platform::Stream::error, "PDF_ACCEPTANCE_SUITE_FAILED");
  platform::exitProcess(kFailed);
}

}  // namespace

void runPdfAcceptanceSuite(const CommandLine& commandLine, const std::optional<std::filesystem::path>& webFolder) {
  platform::silenceLibraryDiagnostics();
  const auto operands = commandLine.operands("--pdf-acceptance-suite", 2);
  if (!operands || !webFolder) failed();
  try {
    selftest::ReleasePDFAcceptance::run(operandPath((*operands)[0]), operandPath((*operands)[1]),
                                        *webFolder / "assets/fonts/Cairo-Variable.ttf",
                                        *webFolder / "assets/ministry-mark.png");
  } catch (...) {
    // Every failure looks the same from outside; the suite printed its own case line where it had one.
    failed();
  }
  platform::exitProcess(0);
}

}  // namespace quorvel::cli
