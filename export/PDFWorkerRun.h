#pragma once

#include <exception>
#include <filesystem>
#include <functional>

#include "export/PDFWorkerResources.h"
#include "platform/ChildProcess.h"

namespace quorvel::pdfexport {

// What one admitted export hands to its worker run.
struct PDFWorkerJob {
  std::filesystem::path requestFile;    // ".pdf-request.json" in the staging folder; removed by the run
  PDFWorkerResources resources;         // resolved again at the start of the run
  std::filesystem::path outputFolder;   // where the worker writes the PDF: the staging folder itself
  std::filesystem::path stagingFolder;  // where the PDF must lie; discarded when the run fails
  int pages = 0;                        // the report's page count, which the PDF must have
};

// The end of a run: the validated PDF, or the error that ended it.
struct PDFWorkerOutcome {
  std::filesystem::path pdf;
  std::exception_ptr error;
  bool succeeded() const { return !error; }
};

// The worker's time limits: 120 s to finish, then SIGTERM, 3 s, SIGKILL, 3 s.
inline constexpr platform::ChildTimeLimits pdfWorkerLimits{std::chrono::seconds(120), std::chrono::seconds(3),
                                                           std::chrono::seconds(3)};

// Runs the application's own executable as the PDF worker for one export and accepts its PDF only when
// the worker exited with status 0, wrote a standard-output line beginning with "PDF_OK:" (the first one
// names the file) and the file passes PDFPreviewFiles::validate() in the staging folder with the job's
// page count. Both pipes are read while the worker runs, so output of any size never stalls it.
//
// Errors handed to `deliver`: PDFWorkerResourceFailure when the resources cannot be resolved or the
// executable is missing at launch; another launch failure as its std::system_error; PDFWorkerTimeout when
// the worker overran its limit (whatever it did afterwards); the guidance error of
// PDFExportGuidance::workerFailure() for a non-zero status or a missing "PDF_OK:" line; the check's
// NativePDFError for a PDF that fails it.
//
// `deliver` is called exactly once (the coordinator schedules its main-thread step from it). On failure the
// staging folder is discarded before `deliver` is called; on every path the request file is removed after.
// Blocks the calling thread (the export queue) for up to limit + both graces.
void runPDFWorker(const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver,
                  const platform::ChildTimeLimits& limits = pdfWorkerLimits);

}  // namespace quorvel::pdfexport
