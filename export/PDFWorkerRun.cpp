#include "export/PDFWorkerRun.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "export/FilePaths.h"
#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerProtocol.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"

namespace quorvel::pdfexport {

namespace fs = std::filesystem;

namespace {

// Output that is not valid UTF-8 counts as empty text.
std::string decoded(const std::string& bytes) { return platform::isValidUtf8(bytes) ? bytes : std::string(); }

// The path named by the first "PDF_OK:" line, unchanged, or nothing.
std::optional<std::string> reportedPdf(const std::string& standardOutput) {
  for (const std::string& line : platform::outputLines(standardOutput)) {
    if (line.starts_with(PDFWorkerProtocol::kPdfOk)) return line.substr(PDFWorkerProtocol::kPdfOk.size());
  }
  return std::nullopt;
}

platform::ChildResult launch(const PDFWorkerJob& job, const PDFWorkerResources::Resolved& files,
                             const platform::ChildTimeLimits& limits) {
  platform::ChildOptions options;
  options.limits = limits;
  try {
    return platform::runChild(
        PDFWorkerProtocol::workerArguments(files.executable, job.requestFile, files.font, files.logo, job.outputFolder),
        options);
  } catch (const std::system_error& failure) {
    // The executable vanished between its resolution and the launch: the resources are gone.
    if (failure.code() == std::errc::no_such_file_or_directory) throw PDFWorkerResourceFailure::unavailable();
    throw;
  }
}

fs::path runToValidatedPdf(const PDFWorkerJob& job, const platform::ChildTimeLimits& limits) {
  const PDFWorkerResources::Resolved files = job.resources.resolve();
  const platform::ChildResult result = launch(job, files, limits);
  if (result.abandoned) {
    throw PDFWorkerTimeout("PDF worker process " + std::to_string(result.processId) +
                           " did not end after SIGKILL; left to be reaped in the background");
  }
  if (result.timedOut) throw PDFWorkerTimeout();
  const int status = result.exited ? result.exitStatus : result.signal;
  const auto reported = result.succeeded() ? reportedPdf(decoded(result.standardOutput)) : std::nullopt;
  if (!reported) throw PDFExportGuidance::workerFailure(decoded(result.standardError), status);
  const fs::path pdf = standardizedPath(*reported);
  PDFPreviewFiles::validate(pdf, job.stagingFolder, job.pages);
  return pdf;
}

}  // namespace

void runPDFWorker(const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver,
                  const platform::ChildTimeLimits& limits) {
  PDFWorkerOutcome outcome;
  try {
    outcome.pdf = runToValidatedPdf(job, limits);
  } catch (...) {
    outcome.error = std::current_exception();
    PDFPreviewFiles::discard(job.stagingFolder);
  }
  // The request file goes before the outcome is delivered: the receiver may hop to another thread and show
  // the staging folder's PDF at once, and must find the folder holding that PDF alone.
  platform::removeFileQuietly(job.requestFile);
  deliver(std::move(outcome));
}

}  // namespace quorvel::pdfexport
