/*
 * Runs a trial render to tell whether the PDF engine works, and reports only yes or no. The
 * operands, the font and the probe folder are checked in that order, and a failure there ends the
 * process before anything is written or deleted. Once the folder is accepted, the render, its
 * validation and the removal of the folder follow, and the exit comes last.
 */
#include "cli/EngineProbe.h"

#include <dirent.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "cli/CommandLine.h"
#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerProtocol.h"
#include "platform/FileIO.h"
#include "platform/WorkFolder.h"
#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "platform/UnicodeText.h"
#include "report/CairoResourceGuard.h"
#include "report/Report.h"
#include "report/ReportRender.h"

namespace quorvel::cli {

namespace fs = std::filesystem;
using platform::Stream;

namespace {

namespace Protocol = pdfexport::PDFWorkerProtocol;

[[noreturn]] void unavailable() {
  platform::writeStatusLine(Stream::error, Protocol::kEngineUnavailable);
  platform::exitProcess(Protocol::kEngineCheckUnavailable);
}

// A path without "." and ".." components and without a trailing separator.
fs::path standardised(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // A trailing separator leaves an empty filename: "/tmp/a/" becomes "/tmp/a", while the root
  // stays as it is.
  if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

bool isEmptyListableFolder(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  // A folder that cannot be opened counts as unusable, just like one that holds something.
  if (listing == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(listing);
  return empty;
}

// The one-page request the probe renders: built in memory, never read from a file.
nlohmann::json fixedRequest() {
  // The rows need an explicit array: in plain braces, a single row of two strings would become a
  // JSON object with the first string as its key.
  return {{"title", "اختبار جاهزية PDF"},
          {"subtitle", "اختبار تقني"},
          {"kind", "daily"},
          {"orientation", "landscape"},
          {"pages", nlohmann::json::array({{{"headers", {"م", "بيان"}},
                                            {"rows", nlohmann::json::array({{"1", "اختبار اصطناعي"}})},
                                            {"showSignatures", false}}})}};
}

}  // namespace

bool isUsableProbeFolder(const fs::path& folder) {
  const fs::path probe = standardised(folder);
  if (!probe.filename().string().starts_with(kProbeFolderPrefix)) return false;
  // Both sides are standardised, so a temporary folder given as "/tmp/" still equals the parent
  // "/tmp".
  if (probe.parent_path() != standardised(operandPath(platform::temporaryDirectory().string()))) return false;
  return isEmptyListableFolder(probe);
}

void runEngineProbe(const CommandLine& commandLine) {
  platform::silenceLibraryDiagnostics();
  platform::installTerminationCleanup();
  const auto operands = commandLine.operands(Protocol::kEngineCheckFlag, Protocol::kEngineCheckOperands);
  if (!operands) unavailable();
  const fs::path fontFile = operandPath((*operands)[0]);
  const fs::path logoFile = operandPath((*operands)[1]);
  const std::optional<report::CairoResourceGuard::GuardedFont> font = report::CairoResourceGuard::guarded(fontFile);
  if (!font) unavailable();
  const fs::path probeFolder = operandPath((*operands)[2]);
  // This must pass before the removal below may run, because that deletes the whole tree.
  if (!isUsableProbeFolder(probeFolder)) unavailable();

  // From here on the folder is the probe's: it goes, with everything in it, whichever way the probe ends.
  bool ready = false;
  // An exception only leaves the result negative, so control still reaches the removal of the
  // folder.
  try {
    const std::optional<report::Report> request = report::Report::from(fixedRequest());
    if (request) {
      const fs::path file = report::NativeReportPDF::render(*request, *font, logoFile, probeFolder);
      ready = pdfexport::PDFPreviewFiles::validate(file, probeFolder, 1) != nullptr;  // throws when refused
    }
  } catch (const std::exception&) {
    ready = false;
  }
  if (ready) platform::writeStatusLine(Stream::output, Protocol::kEngineReady);
  std::error_code ignored;
  // With the error code overload a failed removal does not throw, and the result stands.
  fs::remove_all(probeFolder, ignored);
  if (!ready) unavailable();
  platform::exitProcess(0);
}

}  // namespace quorvel::cli
