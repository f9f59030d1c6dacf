#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::pdfexport {

// The error of a failed PDF worker run (domain "QuorvelPDFGuidance"): the worker's exit status as its
// code, the full user message as its description, the worker's standard error (its first 4,096
// characters) as the diagnostic for the log, and the failure kind ("layout", "resources", "disk",
// "permission" or "output").
class PDFGuidanceError : public std::exception {
 public:
  static constexpr std::string_view domain = "QuorvelPDFGuidance";

  PDFGuidanceError(int code, std::string description, std::string diagnostic, std::string errorCode)
      : code_(code),
        description_(std::move(description)),
        diagnostic_(std::move(diagnostic)),
        errorCode_(std::move(errorCode)) {}

  int code() const { return code_; }
  const std::string& errorDescription() const { return description_; }
  const std::string& diagnostic() const { return diagnostic_; }
  const std::string& errorCode() const { return errorCode_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int code_;
  std::string description_;
  std::string diagnostic_;
  std::string errorCode_;
};

// The worker did not end within its time limit and was stopped (domain "NativePDF", code 408).
class PDFWorkerTimeout : public std::exception {
 public:
  static constexpr std::string_view domain = "NativePDF";
  static constexpr int code = 408;
  static const std::string& errorDescription();
  const char* what() const noexcept override { return errorDescription().c_str(); }
};

// Turns a failed export into one Arabic sentence for the user and a failure kind for the page. Every
// message ends with "بياناتك محفوظة.". Pure functions; none of them throws.
//
// Errors are classified, in this order: a PDFGuidanceError (its own message and kind); a PDFWorkerTimeout
// ("timeout"); a std::system_error of the POSIX domain (generic or system category) whose errno
// platform::classifySystemFailure calls no space ("disk": ENOSPC, EDQUOT) or no permission ("permission":
// EPERM, EACCES, EROFS); an error that carries such a system error as the exception nested in it
// (std::throw_with_nested), classified as that inner error; anything else ("unknown").
namespace PDFExportGuidance {

// The guidance error for a worker that failed: its standard error (bytes that are not valid UTF-8 count
// as empty text) and its exit status. The kind comes from the first "PDF_ERROR_CODE:" line, overridden by
// "PDF_WORKER_BAD_CAIRO:" anywhere; a layout message names the page, row and column the worker reported.
PDFGuidanceError workerFailure(std::string_view standardError, int status);

std::string message(const std::exception_ptr& error);
std::string failureKind(const std::exception_ptr& error);

// The integer of the first match's first capture group when it lies in 1...10,000; only the leftmost
// match is looked at. Nothing for no match or a pattern that does not compile (ECMAScript syntax).
std::optional<int> number(std::string_view pattern, std::string_view text);

}  // namespace PDFExportGuidance
}  // namespace quorvel::pdfexport
