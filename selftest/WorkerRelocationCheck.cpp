/*
 * Checks that worker resources set up for one bundle path can still be used after the bundle is
 * moved, and are refused once the executable is altered or the bundle is gone. verifyMovedWorker()
 * works on a copy in a scratch folder and keeps one PDFWorkerResources object through every stage.
 * The order matters: the object is built before the move, the export job needs the moved files
 * intact, and the tampering and removal come last because they destroy them.
 */
#include "selftest/WorkerRelocationCheck.h"

#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "export/FilePaths.h"
#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerProtocol.h"
#include "export/PDFWorkerResources.h"
#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/FileOperations.h"
#include "platform/Process.h"
#include "platform/SystemError.h"
#include "platform/UnicodeText.h"
#include "platform/FileWrite.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"

namespace quorvel::selftest {

namespace fs = std::filesystem;
using pdfexport::PDFWorkerResourceFailure;
using pdfexport::PDFWorkerResources;
using platform::Stream;

namespace {

// This path and the two below are relative to the bundle's root, so they fit the copy under either
// of its names.
constexpr const char* kExecutablePath = "Contents/MacOS/QuorvelApp";
constexpr const char* kFontFolder = "Contents/Resources/web/assets/fonts";
constexpr const char* kLogoPath = "Contents/Resources/web/assets/ministry-mark.png";
constexpr std::string_view kTamper = "tampered test fixture";

// Compares by digest; different contents count as unavailable resources, while a read error passes
// through.
void requireSameContents(const fs::path& a, const fs::path& b) {
  const std::string first = platform::sha256Hex(platform::readFile(a));
  const std::string second = platform::sha256Hex(platform::readFile(b));
  if (first != second) throw PDFWorkerResourceFailure::unavailable();
}

std::string workerRequest() {
  // The rows need an explicit array: a bare list of pairs that begin with a string would become a
  // JSON object, here {"1": …}. The single page matches the page count of 1 expected of the
  // finished PDF.
  const nlohmann::json request = {
      {"kind", "daily"},
      {"orientation", "landscape"},
      {"title", "اختبار نقل ملفات التصدير"},
      {"subtitle", "اختبار اصطناعي"},
      {"pages", nlohmann::json::array({{{"headers", {"م", "بيان"}},
                                        {"rows", nlohmann::json::array({{"1", "اختبار اصطناعي"}})},
                                        {"showSignatures", false}}})}};
  return request.dump();
}

// Any standard exception counts as a refusal, whatever its reason.
bool resolves(const PDFWorkerResources& resources) {
  try {
    (void)resources.resolve();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void verifyMovedWorker(const fs::path& workFolder, const fs::path& bundle, const fs::path& executable,
                       const fs::path& font, const fs::path& logo, const platform::ChildTimeLimits& workerLimits) {
  // The relocation folder goes with everything in it however the check ends.
  const platform::ScopedFolder root(workFolder, "WorkerResourceMove-");
  if (bundle.extension() != ".app") throw PDFWorkerResourceFailure::unavailable();

  const fs::path original = root.path() / "Original.app";
  try {
    fs::copy(bundle, original, fs::copy_options::recursive);
  } catch (const fs::filesystem_error& error) {
    // Keeps the original error code and adds the target path to the message.
    throw std::system_error(error.code(), "copying the application bundle to " + original.string() + " failed");
  }
  // Ties the given files to the bundle: each must equal its counterpart in the copy, or the later
  // stages would test something else.
  requireSameContents(executable, original / kExecutablePath);
  requireSameContents(font, original / kFontFolder / "Cairo-Variable.ttf");
  requireSameContents(logo, original / kLogoPath);

  const PDFWorkerResources resources(original / kExecutablePath, original / kFontFolder / "Cairo-Variable.ttf",
                                     original / kLogoPath);
  const fs::path moved = root.path() / "Moved.app";
  platform::moveWithoutReplacing(original, moved);
  std::error_code ignored;
  // symlink_status() looks at the entry itself, so even a dangling link left at the old path
  // counts as still there.
  if (fs::exists(fs::symlink_status(original / kExecutablePath, ignored))) {
    throw PDFWorkerResourceFailure::unavailable();
  }

  const PDFWorkerResources::Resolved files = resources.resolve();
  resources.checkEngine();
  platform::writeStatusLine(Stream::output, "PDF_ENGINE_PROBE_OK");

  // The closing slash keeps a sibling such as "Moved.app2" from matching.
  const std::string movedPrefix = pdfexport::canonicalPath(moved).string() + "/";
  if (!files.executable.string().starts_with(movedPrefix) || !files.font.string().starts_with(movedPrefix)) {
    throw PDFWorkerResourceFailure::unavailable();
  }

  const fs::path output = root.path() / "Output";
  fs::create_directories(output);
  const fs::path request = root.path() / "request.json";
  platform::writeFileAtomically(request, workerRequest(), 0666);

  // The moved executable itself runs the job; its pipes are drained while it runs, so output larger than
  // a pipe buffer never holds it up until the time limit.
  platform::ChildOptions options;
  options.limits = workerLimits;
  const platform::ChildResult result = platform::runChild(
      pdfexport::PDFWorkerProtocol::workerArguments(files.executable, request, files.font, files.logo, output),
      options);
  if (result.timedOut || !result.succeeded()) throw PDFWorkerResourceFailure::unavailable();
  // Output that is not valid UTF-8 is treated as empty, so no result line is found and the check
  // fails below.
  const std::string standardOutput = platform::isValidUtf8(result.standardOutput) ? result.standardOutput : "";
  std::optional<std::string> produced;
  // The first line with the success prefix wins; the rest of that line is the path of the PDF.
  for (const std::string& line : platform::outputLines(standardOutput)) {
    if (line.starts_with(pdfexport::PDFWorkerProtocol::kPdfOk)) {
      produced = line.substr(pdfexport::PDFWorkerProtocol::kPdfOk.size());
      break;
    }
  }
  if (!produced) throw PDFWorkerResourceFailure::unavailable();
  (void)pdfexport::PDFPreviewFiles::validate(fs::path(*produced), output, 1);

  // Mode 0666 carries no execute bit, so the permissions are set again afterwards. Otherwise the
  // refusal could come from a file that cannot be run and not from its changed contents.
  platform::writeFileAtomically(files.executable, kTamper, 0666);
  if (!platform::setPermissions(files.executable, 0755)) {
    platform::throwLastSystemError("chmod " + files.executable.string());
  }
  if (resolves(resources)) throw PDFWorkerResourceFailure::unavailable();

  // The second refusal covers files that are missing altogether, not merely changed.
  fs::remove_all(moved);
  if (resolves(resources)) throw PDFWorkerResourceFailure::unavailable();
  platform::writeStatusLine(Stream::output, "PDF_WORKER_RELOCATION_OK");
}

}  // namespace quorvel::selftest
