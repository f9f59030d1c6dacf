#pragma once

#include <filesystem>

#include "platform/ChildProcess.h"

namespace quorvel::selftest {

// The worker's limits in the relocation check: 120 s to finish, then SIGTERM, 3 s, SIGKILL, 3 s.
inline constexpr platform::ChildTimeLimits kRelocatedWorkerLimits{std::chrono::seconds(120), std::chrono::seconds(3),
                                                                  std::chrono::seconds(3)};

// Proves that the export pipeline's worker resources find the worker's files again after the application
// bundle has moved, that the engine probe and a real worker job run from the moved copy, and that a changed
// or deleted copy is refused. Copies `bundle` (whose extension must be ".app") as "Original.app" into a fresh
// owner-only "WorkerResourceMove-<UUID>" folder in `workFolder`, requires the copy's executable, font and
// logo to hold the same bytes as `executable`, `font` and `logo`, tracks the copy's files, renames it to
// "Moved.app", resolves the files there, runs the engine probe and then the PDF worker from the moved
// executable (both pipes read while it runs), validates its one-page PDF in "Output", overwrites the moved
// executable and then deletes the copy, requiring both times that resolving is refused.
//
// Prints "PDF_ENGINE_PROBE_OK" after the probe and "PDF_WORKER_RELOCATION_OK" at the end, both on standard
// output. Throws at the first failure: pdfexport::PDFWorkerResourceFailure for a refused check, the
// std::system_error of a failed file operation or launch, or the NativePDFError of the PDF check. The
// relocation folder is removed on every way out.
void verifyMovedWorker(const std::filesystem::path& workFolder, const std::filesystem::path& bundle,
                       const std::filesystem::path& executable, const std::filesystem::path& font,
                       const std::filesystem::path& logo,
                       const platform::ChildTimeLimits& workerLimits = kRelocatedWorkerLimits);

}  // namespace quorvel::selftest
