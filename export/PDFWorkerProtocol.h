#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pdfexport {

// The protocol between the application and its own executable run as the PDF worker or the engine probe:
// the command lines, the status lines each writes and the failure kinds the worker reports. Both sides
// (cli/ runs the modes, export/ launches them) spell every part from here.
//
// Worker:  EXECUTABLE --pdf-worker REQUEST FONT LOGO FOLDER
//   success: standard output "PDF_OK:<path of the PDF>", exit 0;
//   fewer than four operands: standard error "PDF_WORKER_BAD_ARGUMENTS", exit 4;
//   font refused: standard error "PDF_WORKER_BAD_CAIRO: mismatched or missing embedded font", exit 3;
//   any later failure: standard error "PDF_ERROR_CODE:<kind>", for a layout overflow "PDF_ERROR_PAGE:<n>",
//   then "PDF_WORKER_ERROR: <description>", exit 3.
// Probe:   EXECUTABLE --pdf-engine-check FONT LOGO FOLDER
//   ready: standard output "PDF_ENGINE_READY", exit 0; anything else: standard error
//   "PDF_ENGINE_UNAVAILABLE", exit 4.
namespace PDFWorkerProtocol {

inline constexpr std::string_view kWorkerFlag = "--pdf-worker";
inline constexpr std::string_view kEngineCheckFlag = "--pdf-engine-check";
inline constexpr int kWorkerOperands = 4;
inline constexpr int kEngineCheckOperands = 3;

inline constexpr std::string_view kPdfOk = "PDF_OK:";
inline constexpr std::string_view kBadArguments = "PDF_WORKER_BAD_ARGUMENTS";
inline constexpr std::string_view kBadCairo = "PDF_WORKER_BAD_CAIRO:";
inline constexpr std::string_view kBadCairoLine = "PDF_WORKER_BAD_CAIRO: mismatched or missing embedded font";
inline constexpr std::string_view kErrorCode = "PDF_ERROR_CODE:";
inline constexpr std::string_view kErrorPage = "PDF_ERROR_PAGE:";
inline constexpr std::string_view kWorkerError = "PDF_WORKER_ERROR: ";
inline constexpr std::string_view kEngineReady = "PDF_ENGINE_READY";
inline constexpr std::string_view kEngineUnavailable = "PDF_ENGINE_UNAVAILABLE";

inline constexpr int kWorkerFailed = 3;
inline constexpr int kWorkerBadArguments = 4;
inline constexpr int kEngineCheckUnavailable = 4;

// The failure kinds after "PDF_ERROR_CODE:". The renderer's own errors name theirs (layout, resources,
// output); a system error is "disk" or "permission" by its errno, else "output".
inline constexpr std::string_view kLayout = "layout";
inline constexpr std::string_view kResources = "resources";
inline constexpr std::string_view kOutput = "output";
inline constexpr std::string_view kDisk = "disk";
inline constexpr std::string_view kPermission = "permission";

// The failure kind of a system error, from its errno alone (see platform::classifySystemFailure).
std::string_view failureKindOfErrno(int error);

std::vector<std::string> workerArguments(const std::filesystem::path& executable, const std::filesystem::path& request,
                                         const std::filesystem::path& font, const std::filesystem::path& logo,
                                         const std::filesystem::path& folder);
std::vector<std::string> engineCheckArguments(const std::filesystem::path& executable,
                                              const std::filesystem::path& font, const std::filesystem::path& logo,
                                              const std::filesystem::path& folder);

}  // namespace PDFWorkerProtocol
}  // namespace quorvel::pdfexport
